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
        this._views = new Map(); // "x,y,width,height" of a monitor → what is drawn there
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
        return this._views.size;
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

    // Draws the file. A minute moves the day/night layers and changes the clocks' texts: the actors of
    // the last minute are kept and only told their new places and texts, so nothing is allocated and
    // the shell has one layer to repaint. The same text on the same monitors is left as it is drawn.
    _draw(monitorsChanged) {
        const text = this._read();
        if (!monitorsChanged && text === this._shownText)
            return;
        this._shownText = text;
        this._hideTooltip();
        if (monitorsChanged)
            this._clearMonitors();
        let wallpaper = null;
        if (text !== null) {
            try {
                wallpaper = JSON.parse(text);
            } catch (e) {
                logError(e, 'Orbiclock: the live wallpaper file is not JSON');
            }
        }
        const valid = wallpaper && wallpaper.format === LIVE_FORMAT && Array.isArray(wallpaper.monitors);
        const kept = new Map();
        for (const picture of valid ? wallpaper.monitors : []) {
            const monitor = Main.layoutManager.monitors.find(m => m.x === picture.x && m.y === picture.y);
            if (!monitor)
                continue;
            const key = `${monitor.x},${monitor.y},${monitor.width},${monitor.height}`;
            const view = this._views.get(key) ?? this._newMonitorView(monitor);
            this._views.delete(key);
            this._drawMonitor(view, monitor, picture);
            kept.set(key, view);
        }
        this._clearMonitors();
        this._views = kept;
        this._minute = valid ? String(wallpaper.minute || '') : '';
        this._emitChanged();
    }

    _emitChanged() {
        if (!this._dbus)
            return;
        this._dbus.emit_property_changed('Minute', new GLib.Variant('s', this._minute));
        this._dbus.emit_property_changed('Monitors', new GLib.Variant('u', this._views.size));
    }

    _clearMonitors() {
        for (const view of this._views.values())
            view.actor.destroy();
        this._views = new Map();
    }

    _newMonitorView(monitor) {
        const actor = new Clutter.Actor({
            x: monitor.x, y: monitor.y, width: monitor.width, height: monitor.height, clip_to_allocation: true,
        });
        // The layer changes once a minute: painted from its cached copy in between, however often the
        // shell draws the stage above it.
        actor.set_offscreen_redirect(Clutter.OffscreenRedirect.ALWAYS);
        const content = new Clutter.Actor();
        actor.add_child(content);
        this._layer.add_child(actor);
        return {actor, content, shape: null, parts: []};
    }

    _drawMonitor(view, monitor, picture) {
        const pictureWidth = number(picture.width) > 0 ? picture.width : monitor.width;
        const pictureHeight = number(picture.height) > 0 ? picture.height : monitor.height;
        view.content.set_size(pictureWidth, pictureHeight);
        view.content.set_scale(monitor.width / pictureWidth, monitor.height / pictureHeight);

        const all = Array.isArray(picture.items) ? picture.items : [];
        // No layer slides: the still picture shows the whole minute it was made at.
        const first = all.findIndex(item => typeof item.image === 'string' && item.slides === true);
        const items = (first < 0 ? [] : all.slice(first))
            .filter(item => typeof item.image === 'string' || Array.isArray(item.label));
        // What the actors are made of: the same files and line counts from minute to minute.
        const shape = items.map(item => typeof item.image === 'string'
            ? `i${item.image}` : `l${item.marker}|${item.tooltip !== ''}|${item.label.length}`).join('\n');
        if (shape !== view.shape) {
            view.content.destroy_all_children();
            view.parts = items.map(item => {
                const part = typeof item.image === 'string' ? this._image(item) : this._label(item);
                view.content.add_child(part.actor);
                return part;
            });
            view.shape = shape;
        }
        items.forEach((item, i) => view.parts[i].update(item));
    }

    _imageActor(file, width, height) {
        const scale = St.ThemeContext.get_for_stage(global.stage).scale_factor;
        const image = St.TextureCache.get_default().load_file_async(Gio.File.new_for_path(file), -1, -1, scale, 1);
        image.set_size(width, height);
        image.set_content_gravity(Clutter.ContentGravity.RESIZE_FILL);
        return image;
    }

    _image(item) {
        const actor = this._imageActor(item.image, number(item.width), number(item.height));
        return {
            actor,
            update(next) {
                actor.set_position(number(next.x), number(next.y));
                actor.set_size(number(next.width), number(next.height));
            },
        };
    }

    _label(item) {
        const box = new St.BoxLayout({vertical: true});
        const firstRow = new St.BoxLayout({vertical: false});
        box.add_child(firstRow);
        const part = {actor: box, tooltip: '', lines: [], update: null};
        const hasMarker = typeof item.marker === 'string' && item.marker !== '';
        if (hasMarker) {
            const interactive = typeof item.tooltip === 'string' && item.tooltip !== '';
            const marker = new St.Widget({
                width: MARKER_SIZE, height: MARKER_SIZE, y_align: Clutter.ActorAlign.END,
                reactive: interactive, track_hover: interactive,
            });
            marker.add_child(this._imageActor(item.marker, MARKER_SIZE, MARKER_SIZE));
            if (interactive) {
                marker.connect('notify::hover', () => {
                    if (marker.hover)
                        this._showTooltip(marker, part.tooltip);
                    else
                        this._hideTooltip();
                });
            }
            firstRow.add_child(marker);
        }
        item.label.forEach((line, i) => {
            const label = new St.Label({text: ''});
            (i === 0 ? firstRow : box).add_child(label);
            part.lines.push(label);
        });
        part.update = next => {
            box.set_position(number(next.x), number(next.y));
            part.tooltip = typeof next.tooltip === 'string' ? next.tooltip : '';
            const style = textStyle(next);
            next.label.forEach((line, i) => {
                const shown = (i === 0 && hasMarker ? ' ' : '') + String(line);
                const label = part.lines[i];
                if (label.text !== shown)
                    label.text = shown;
                if (label.style !== style)
                    label.style = style;
            });
        };
        return part;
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
