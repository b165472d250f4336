// The live wallpaper's view inside GNOME Shell. The desktop process writes, every minute, what each
// monitor shows (the live wallpaper file in the runtime folder); this view only draws it: it knows
// nothing about clocks, suns or places. The still picture under it (picture-uri) carries everything
// below the lowest day/night layer, so the view starts there.
//
// Shared by both builds of the extension: the build wraps it in the imports of the shell's module
// system (GNOME 45 on) or of the older `imports` one, which both give St, Gio, GLib, Clutter and Main.

const LIVE_FILE_NAME = 'orbiclock-live-wallpaper.json';
const LIVE_FORMAT = 'orbiclock-live-wallpaper';
const OBJECT_PATH = '/io/github/orbiclock/LiveWallpaper';
const INTERFACE_XML = `<node>
  <interface name="io.github.orbiclock.LiveWallpaper">
    <property name="Minute" type="s" access="read"/>
    <property name="Monitors" type="u" access="read"/>
    <property name="Tooltip" type="s" access="read"/>
  </interface>
</node>`;
// The writer renames a whole new file into place: the events of one rename come together.
const RELOAD_DELAY_MS = 50;
const MARKER_SIZE = 8;

function cssColour(text) {
    return /^#[0-9a-fA-F]{6}$/.test(text) ? text : '#000000';
}

function textStyle(item) {
    return `font-family: sans-serif; font-size: 9px; font-weight: ${item.bold ? 'bold' : 'normal'}; ` +
        `color: ${cssColour(item.colour)}; padding: 0; margin: 0;`;
}

function number(value) {
    return Number.isFinite(value) ? value : 0;
}

var LiveWallpaperView = class LiveWallpaperView {
    constructor() {
        this._layer = null;
        this._monitorActors = [];
        this._tooltip = null;
        this._tooltipText = '';
        this._shownText = null;
        this._minute = '';
        this._reloadId = 0;
        this._file = null;
        this._signals = [];
        this._fileMonitor = null;
        this._dbus = null;
    }

    enable() {
        const backgrounds = Main.layoutManager._backgroundGroup;
        // One layer above every background actor; the shell adds new ones at the bottom of the
        // group, and a layer raised again on each addition stays above whatever it adds.
        this._layer = new Clutter.Actor({name: 'orbiclock-live-wallpaper'});
        backgrounds.add_child(this._layer);
        // Clutter names the signal child-added from GNOME 46 on, actor-added (of its container
        // interface) before.
        const raise = (group, child) => {
            if (child !== this._layer)
                group.set_child_above_sibling(this._layer, null);
        };
        try {
            this._connect(backgrounds, 'child-added', raise);
        } catch (e) {
            this._connect(backgrounds, 'actor-added', raise);
        }
        this._connect(Main.layoutManager, 'monitors-changed', () => this._draw(true));

        this._file = Gio.File.new_for_path(GLib.build_filenamev([GLib.get_user_runtime_dir(), LIVE_FILE_NAME]));
        this._fileMonitor = this._file.monitor_file(Gio.FileMonitorFlags.WATCH_MOVES, null);
        this._connect(this._fileMonitor, 'changed', () => this._scheduleReload());

        this._dbus = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._dbus.export(Gio.DBus.session, OBJECT_PATH);
        this._draw(false);
    }

    disable() {
        if (this._reloadId) {
            GLib.source_remove(this._reloadId);
            this._reloadId = 0;
        }
        for (const [object, id] of this._signals)
            object.disconnect(id);
        this._signals = [];
        if (this._fileMonitor) {
            this._fileMonitor.cancel();
            this._fileMonitor = null;
        }
        if (this._dbus) {
            this._dbus.unexport();
            this._dbus = null;
        }
        this._hideTooltip();
        this._clearMonitors();
        if (this._layer) {
            this._layer.destroy();
            this._layer = null;
        }
        this._file = null;
        this._shownText = null;
        this._minute = '';
    }

    // The D-Bus properties: what the view shows, for the desktop process and the tests.
    get Minute() {
        return this._minute;
    }

    get Monitors() {
        return this._monitorActors.length;
    }

    get Tooltip() {
        return this._tooltipText;
    }

    _connect(object, signal, handler) {
        this._signals.push([object, object.connect(signal, handler)]);
    }

    _scheduleReload() {
        if (this._reloadId)
            return;
        this._reloadId = GLib.timeout_add(GLib.PRIORITY_DEFAULT, RELOAD_DELAY_MS, () => {
            this._reloadId = 0;
            this._draw(false);
            return GLib.SOURCE_REMOVE;
        });
    }

    _read() {
        let contents;
        try {
            [, contents] = this._file.load_contents(null);
        } catch (e) {
            return null; // no wallpaper now: the still picture or the plain colour shows
        }
        return new TextDecoder().decode(contents);
    }

    // Draws the file afresh; the same text on the same monitors is left as it is drawn.
    _draw(monitorsChanged) {
        const text = this._read();
        if (!monitorsChanged && text === this._shownText)
            return;
        this._shownText = text;
        this._hideTooltip();
        this._clearMonitors();
        this._minute = '';
        let wallpaper = null;
        if (text !== null) {
            try {
                wallpaper = JSON.parse(text);
            } catch (e) {
                logError(e, 'Orbiclock: the live wallpaper file is not JSON');
            }
        }
        if (wallpaper && wallpaper.format === LIVE_FORMAT && Array.isArray(wallpaper.monitors)) {
            for (const picture of wallpaper.monitors) {
                const monitor = Main.layoutManager.monitors.find(m => m.x === picture.x && m.y === picture.y);
                if (monitor)
                    this._monitorActors.push(this._drawMonitor(monitor, picture));
            }
            this._minute = String(wallpaper.minute || '');
        }
        this._emitChanged();
    }

    _emitChanged() {
        if (!this._dbus)
            return;
        this._dbus.emit_property_changed('Minute', new GLib.Variant('s', this._minute));
        this._dbus.emit_property_changed('Monitors', new GLib.Variant('u', this._monitorActors.length));
    }

    _clearMonitors() {
        for (const actor of this._monitorActors)
            actor.destroy();
        this._monitorActors = [];
    }

    _drawMonitor(monitor, picture) {
        const actor = new Clutter.Actor({
            x: monitor.x, y: monitor.y, width: monitor.width, height: monitor.height, clip_to_allocation: true,
        });
        // The layer changes once a minute: painted from its cached copy in between, however often the
        // shell draws the stage above it.
        actor.set_offscreen_redirect(Clutter.OffscreenRedirect.ALWAYS);
        const pictureWidth = number(picture.width) > 0 ? picture.width : monitor.width;
        const pictureHeight = number(picture.height) > 0 ? picture.height : monitor.height;
        const content = new Clutter.Actor({width: pictureWidth, height: pictureHeight});
        content.set_scale(monitor.width / pictureWidth, monitor.height / pictureHeight);
        actor.add_child(content);

        const items = Array.isArray(picture.items) ? picture.items : [];
        const first = items.findIndex(item => item.image !== undefined && item.slides === true);
        if (first < 0) {
            // No layer slides: the still picture shows the whole minute it was made at.
            this._layer.add_child(actor);
            return actor;
        }
        for (const item of items.slice(first)) {
            if (typeof item.image === 'string')
                content.add_child(this._image(item));
            else if (Array.isArray(item.label))
                content.add_child(this._label(item));
        }
        this._layer.add_child(actor);
        return actor;
    }

    _image(item) {
        const width = number(item.width);
        const height = number(item.height);
        const scale = St.ThemeContext.get_for_stage(global.stage).scale_factor;
        const image = St.TextureCache.get_default().load_file_async(
            Gio.File.new_for_path(item.image), -1, -1, scale, 1);
        image.set_position(number(item.x), number(item.y));
        image.set_size(width, height);
        image.set_content_gravity(Clutter.ContentGravity.RESIZE_FILL);
        return image;
    }

    _label(item) {
        const box = new St.BoxLayout({vertical: true, x: number(item.x), y: number(item.y)});
        const style = textStyle(item);
        const lines = item.label.map(line => String(line));
        const firstRow = new St.BoxLayout({vertical: false});
        if (typeof item.marker === 'string' && item.marker !== '') {
            const marker = new St.Widget({
                width: MARKER_SIZE, height: MARKER_SIZE, y_align: Clutter.ActorAlign.END,
                reactive: item.tooltip !== '', track_hover: item.tooltip !== '',
            });
            const image = this._image({image: item.marker, x: 0, y: 0, width: MARKER_SIZE, height: MARKER_SIZE});
            marker.add_child(image);
            if (typeof item.tooltip === 'string' && item.tooltip !== '') {
                marker.connect('notify::hover', () => {
                    if (marker.hover)
                        this._showTooltip(marker, item.tooltip);
                    else
                        this._hideTooltip();
                });
            }
            firstRow.add_child(marker);
            lines[0] = ' ' + (lines[0] ?? '');
        }
        if (lines.length > 0)
            firstRow.add_child(new St.Label({text: lines[0], style}));
        box.add_child(firstRow);
        for (const line of lines.slice(1))
            box.add_child(new St.Label({text: line, style}));
        return box;
    }

    _showTooltip(marker, text) {
        this._hideTooltip();
        // Above the windows, like the shell's own tooltips; the marker is only hovered where no
        // window covers it.
        this._tooltip = new St.Label({text, style_class: 'dash-label'});
        Main.layoutManager.uiGroup.add_child(this._tooltip);
        const [x, y] = marker.get_transformed_position();
        const [, height] = marker.get_transformed_size();
        this._tooltip.set_position(Math.round(x), Math.round(y + height + 4));
        this._tooltipText = text;
        if (this._dbus)
            this._dbus.emit_property_changed('Tooltip', new GLib.Variant('s', text));
    }

    _hideTooltip() {
        if (this._tooltip) {
            this._tooltip.destroy();
            this._tooltip = null;
        }
        if (this._tooltipText !== '') {
            this._tooltipText = '';
            if (this._dbus)
                this._dbus.emit_property_changed('Tooltip', new GLib.Variant('s', ''));
        }
    }
};
