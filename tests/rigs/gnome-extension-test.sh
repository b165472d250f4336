#!/bin/bash
# The live wallpaper's GNOME Shell extension on a real headless GNOME Shell, as a user meets it:
#   gnome-extension-test.sh APP_FOLDER RENDER_TOOL
# On a copy of APP_FOLDER: `Orbiclock -autoupdate` shows the map as an image (the running shell does not
# load a new extension) and says once that a new login makes it live. Then a new shell on the same
# HOME and dconf (a new login) runs the extension; the desktop process started as the login starts it
# finds it running: the screen shows each monitor's map and labels as RENDER_TOOL draws them, at the
# next minute the band and the clocks move with no new image; a label's tooltip shows when the pointer
# (moved through org.gnome.Mutter.RemoteDesktop) rests on its marker and not when a window covers it;
# `-remove` leaves the plain colour (20, 27, 90) and takes the extension out of the settings and off the
# disk.
set -u
app_source=$(cd "${1:?usage: gnome-extension-test.sh APP_FOLDER RENDER_TOOL}" && pwd)
render=${2:?}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/gnome-session.sh"
. "$here/rig-checks.sh"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

uuid=orbiclock@orbiclock.github.io
work=$(mktemp -d "${TMPDIR:-/tmp}/orbiclock-gnome-extension-XXXXXX")
cp -a "$app_source" "$work/app"
app="$work/app"
window_pid=""
# The desktop process leaves the rig's process groups on purpose; it is ended by its own id.
end_desktop_process() {
    local pid
    for pid in $(pgrep -f "^$app/orbiclock-desktop"); do kill -TERM "$pid" 2>/dev/null; done
    sleep 0.3
    for pid in $(pgrep -f "^$app/orbiclock-desktop"); do kill -KILL "$pid" 2>/dev/null; done
}
cleanup() {
    [[ -n $window_pid ]] && kill "$window_pid" 2>/dev/null
    end_desktop_process
    gnome_rig_stop
    rm -rf "$work"
}
trap cleanup EXIT
gnome_rig_start 1920x1080 1280x1024 || exit 1
in_session() { gnome_rig_run "$@"; }
user_extensions="$GNOME_RIG_DIR/home/.local/share/gnome-shell/extensions"

mapfile -t monitors < <(in_session "$render" --monitors | cut -d' ' -f1-4)
((${#monitors[@]} == 2)) || { echo "the session has ${#monitors[@]} monitors, not 2" >&2; exit 1; }

shell_get() { in_session gsettings get org.gnome.shell "$1"; }
extension_state() { # the state GetExtensionInfo gives, e.g. 1.0; empty when the shell does not know it
    in_session gdbus call --session --dest org.gnome.Shell.Extensions --object-path /org/gnome/Shell/Extensions \
        --method org.gnome.Shell.Extensions.GetExtensionInfo "$uuid" | sed -n "s/.*'state': <\([0-9.]*\)>.*/\1/p"
}
view_property() { # a property of the extension's own D-Bus object, as gdbus prints it
    in_session gdbus call --session --dest org.gnome.Shell --object-path /io/github/orbiclock/LiveWallpaper \
        --method org.freedesktop.DBus.Properties.Get io.github.orbiclock.LiveWallpaper "$1"
}

# Every monitor shows its own map as the renderer draws it: at most 2 % of its pixels differ by more
# than 10 % (text drawn by another library, a label caught at the minute's turn). The top bar and the
# first notification cover the top: the comparison starts below them.
top_margin=120
matches_rendering() {
    local shot=$1 instant=$2 quiet=${3:-} monitor x y w h result=0
    for monitor in "${monitors[@]}"; do
        read -r x y w h <<<"$monitor"
        local compared=$((h - top_margin))
        convert "$shot" -crop "${w}x${compared}+${x}+$((y + top_margin))" +repage "$work/screen-part.png" || return 1
        "$render" "$app" "${w}x${h}" 1 "$instant" "$work/expected-whole.png" 2>/dev/null || return 1
        convert "$work/expected-whole.png" -crop "${w}x${compared}+0+${top_margin}" +repage "$work/expected.png" || return 1
        local differing
        differing=$(compare -metric AE -fuzz 10% "$work/screen-part.png" "$work/expected.png" null: 2>&1)
        differing=${differing%% *}
        if ! [[ $differing =~ ^[0-9]+$ ]] || ((differing * 50 > w * compared)); then
            [[ -n $quiet ]] || echo "  monitor ${w}x${h}+${x}+${y}: $differing pixels differ from the rendering" >&2
            result=1
        fi
    done
    return $result
}
wait_for_map() {
    local limit=$1 shot=$2 deadline=$((SECONDS + $1))
    while true; do
        if gnome_rig_screenshot "$shot" && matches_rendering "$shot" "$(date +%s)" quiet; then return 0; fi
        if ((SECONDS >= deadline)); then
            matches_rendering "$shot" "$(date +%s)"
            return 1
        fi
        sleep 1
    done
}
not_late_in_minute() { while (($(date +%S | sed 's/^0//') > 35)); do sleep 1; done; }

echo "== -autoupdate on a shell that started before the extension was there"
not_late_in_minute
in_session "$app/Orbiclock" -autoupdate >"$work/autoupdate.log" 2>&1 || { fail "-autoupdate failed"; cat "$work/autoupdate.log" >&2; }
[[ $(grep -c "next login" "$work/autoupdate.log") == 1 ]] ||
    { fail "the update does not say once that a new login makes the wallpaper live:"; cat "$work/autoupdate.log" >&2; }
wait_for_map 40 "$work/image.png" || fail "the image route does not show the map"
[[ $(shell_get enabled-extensions) == *"'$uuid'"* ]] || fail "enabled-extensions is $(shell_get enabled-extensions)"
[[ $(shell_get disable-user-extensions) == false ]] || fail "disable-user-extensions is $(shell_get disable-user-extensions)"
[[ -s $user_extensions/$uuid/extension.js && -s $user_extensions/$uuid/metadata.json ]] ||
    fail "the extension is not in $user_extensions"
grep -q '"43"' "$user_extensions/$uuid/metadata.json" || fail "the copy is not the build for GNOME 43"
[[ $(extension_state) != 1.0 ]] || fail "the running shell loaded a new extension by itself"

echo "== a new login: a new shell, the desktop process started as the login starts it"
end_desktop_process
gnome_rig_restart_shell || exit 1
[[ $(extension_state) == 1.0 ]] || { fail "the extension is not active after the new login (state $(extension_state))"; grep -i -A3 orbiclock "$GNOME_RIG_DIR/shell.log" >&2; }
not_late_in_minute
uri_before=$(in_session gsettings get org.gnome.desktop.background picture-uri)
exec_line=$(sed -n 's/^Exec=//p' "$GNOME_RIG_DIR/home/.config/autostart/orbiclock-desktop.desktop")
[[ $exec_line == "$app/orbiclock-desktop" || $exec_line == "\"$app/orbiclock-desktop\"" ]] ||
    fail "the autostart entry starts $exec_line"
(cd / && exec env -i "${GNOME_RIG_ENV[@]}" setsid "$app/orbiclock-desktop" >"$work/desktop.out" 2>&1 </dev/null &)
gnome_rig_wait_for 30 test -n "$(view_property Minute | grep -o "'[0-9][0-9]:[0-9][0-9]'")"
wait_for_map 40 "$work/live.png" || fail "the live wallpaper does not show the map and labels"
first_minute=$(date +%s)
minute_shown=$(view_property Minute)
[[ $minute_shown == "(<'$(date +%H:%M)'>,)" ]] || fail "the extension shows the minute $minute_shown at $(date +%H:%M)"
[[ $(view_property Monitors) == "(<uint32 2>,)" ]] || fail "the extension draws $(view_property Monitors) monitors"
uri_live=$(in_session gsettings get org.gnome.desktop.background picture-uri)
[[ $uri_live != "$uri_before" ]] || fail "the update's still image was not set when the extension ran"
wallpaper_images() { stat -c '%n %Y' "$app"/Orbiclock-wallpaper-*.png 2>/dev/null; }
images_live=$(wallpaper_images)

echo "== the next minute"
next_boundary=$(((first_minute / 60 + 1) * 60))
sleep $((next_boundary - $(date +%s) + 8))
gnome_rig_screenshot "$work/next.png" || fail "no screenshot after the minute"
changed=$(compare -metric AE "$work/live.png" "$work/next.png" null: 2>&1)
changed=${changed%% *}
[[ $changed =~ ^[0-9]+$ ]] && ((changed > 20)) || fail "the screen did not change at the minute ($changed pixels)"
matches_rendering "$work/next.png" "$(date +%s)" || fail "after the minute the screen is not the new minute's map"
[[ $(view_property Minute) == "(<'$(date +%H:%M)'>,)" ]] || fail "the extension shows $(view_property Minute) at $(date +%H:%M)"
[[ $(in_session gsettings get org.gnome.desktop.background picture-uri) == "$uri_live" ]] ||
    fail "the minute set a new picture-uri: the image route runs beside the extension"
[[ $(wallpaper_images) == "$images_live" ]] || fail "the minute wrote a new image: $(wallpaper_images)"

echo "== a label's tooltip under the pointer"
# A label with a marker and a tooltip on the first monitor, well inside it: where its marker lies.
read -r marker_x marker_y tooltip < <(/usr/bin/python3 - "$GNOME_RIG_DIR/runtime/orbiclock-live-wallpaper.json" <<'PY'
import json, sys
wallpaper = json.load(open(sys.argv[1]))
monitor = next(m for m in wallpaper["monitors"] if m["x"] == 0 and m["y"] == 0)
for item in monitor["items"]:
    if "label" in item and item["marker"] and item["tooltip"] and 100 < item["x"] < monitor["width"] - 300 \
            and 150 < item["y"] < monitor["height"] - 100:
        # The 8 x 8 marker stands on the first line's baseline, a few pixels below the label's top.
        print(item["x"] + 4, item["y"] + 6, item["tooltip"].replace("\n", " "))
        break
PY
)
[[ -n ${marker_x:-} ]] || fail "no label with a marker and a tooltip in the live wallpaper file"
pointer_to() { # moves the pointer to X Y through a remote desktop session: to the corner, then by X Y
    in_session /usr/bin/python3 - "$1" "$2" <<'PY'
import sys, time
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
def call(path, interface, method, arguments, reply=None):
    return bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, arguments,
                         GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 10000, None)
session = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession", None,
               "(o)").unpack()[0]
interface = "org.gnome.Mutter.RemoteDesktop.Session"
call(session, interface, "Start", None)
# Absolute motion needs a screen-cast stream (PipeWire); relative motion does not, and a virtual
# pointer's motion is not accelerated: from the clamped top left corner it lands on the point.
call(session, interface, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (-20000.0, -20000.0)))
time.sleep(0.2)
call(session, interface, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (float(sys.argv[1]), float(sys.argv[2]))))
time.sleep(1)
call(session, interface, "Stop", None)
PY
}
# The pointer passes the top left corner on its way: the hot corner would open the overview.
in_session gsettings set org.gnome.desktop.interface enable-hot-corners false
if [[ -n ${marker_x:-} ]]; then
    pointer_to 400 400 || fail "cannot move the pointer through org.gnome.Mutter.RemoteDesktop"
    [[ $(view_property Tooltip) == "(<''>,)" ]] || fail "a tooltip shows away from every marker: $(view_property Tooltip)"
    gnome_rig_screenshot "$work/no-tooltip.png"
    pointer_to "$marker_x" "$marker_y"
    shown=$(view_property Tooltip)
    [[ $shown == *"${tooltip:0:10}"* ]] || fail "no tooltip over the marker at $marker_x,$marker_y: $shown (expected $tooltip)"
    gnome_rig_screenshot "$work/tooltip.png"
    below=$((marker_y + 6))
    convert "$work/no-tooltip.png" -crop 200x30+$((marker_x - 10))+$below +repage "$work/below-before.png"
    convert "$work/tooltip.png" -crop 200x30+$((marker_x - 10))+$below +repage "$work/below-after.png"
    differing=$(compare -metric AE -fuzz 10% "$work/below-before.png" "$work/below-after.png" null: 2>&1)
    differing=${differing%% *}
    [[ $differing =~ ^[0-9]+$ ]] && ((differing > 50)) || fail "the tooltip is not on the screen below the marker ($differing pixels changed)"

    echo "== a window over the marker takes the pointer"
    pointer_to 400 400
    (exec env -i "${GNOME_RIG_ENV[@]}" GDK_BACKEND=wayland /usr/bin/python3 -c '
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title="a window of the user")
window.connect("destroy", Gtk.main_quit)
window.fullscreen()
window.show_all()
Gtk.main()' >"$work/window.log" 2>&1) &
    window_pid=$!
    sleep 3
    pointer_to "$marker_x" "$marker_y"
    [[ $(view_property Tooltip) == "(<''>,)" ]] || fail "the tooltip shows through the window above: $(view_property Tooltip)"
    kill "$window_pid" 2>/dev/null
    wait "$window_pid" 2>/dev/null
    window_pid=""
fi

echo "== -remove"
in_session "$app/Orbiclock" -remove >"$work/remove.log" 2>&1 || { fail "-remove failed"; cat "$work/remove.log" >&2; }
read -r x y w h <<<"${monitors[0]}"
rig_wait_for_screen 20 gnome_rig_screenshot "$work/removed.png" "$((x + w / 2)) $((y + h / 2)) 141b5a" "$((x + 50)) $((y + h - 50)) 141b5a" ||
    fail "-remove did not leave the plain colour"
[[ $(shell_get enabled-extensions) != *"$uuid"* ]] || fail "enabled-extensions still lists it: $(shell_get enabled-extensions)"
[[ ! -e $user_extensions/$uuid ]] || fail "the extension is still in $user_extensions: $(ls "$user_extensions/$uuid")"
[[ $(extension_state) != 1.0 ]] || fail "the shell still runs the extension after -remove"

if ((failures)); then
    if [[ -n ${ORBICLOCK_E2E_KEEP:-} ]]; then
        mkdir -p "$ORBICLOCK_E2E_KEEP" && cp "$work"/*.png "$work"/*.log "$GNOME_RIG_DIR"/shell*.log "$ORBICLOCK_E2E_KEEP"/ 2>/dev/null
    fi
    echo "--- desktop process log" >&2
    cat "$(find "$work" "$GNOME_RIG_DIR" -name 'orbiclock-desktop-*.log' 2>/dev/null | head -1)" >&2 2>/dev/null
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all GNOME extension checks passed: image route, live after a new login, next minute, tooltip, removal"
