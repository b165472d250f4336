# A headless KDE Plasma (KWin on a virtual output, plasmashell) for tests, as a library of shell
# functions. Source it, then:
#   plasma_rig_start [WIDTHxHEIGHT [COUNT]]  COUNT virtual outputs of that size side by side (1);
#                                     waits until plasmashell answers scripts
#   plasma_rig_run COMMAND …          runs a command inside the session (its bus, its display)
#   plasma_rig_screenshot FILE.png    every output, through KWin's ScreenShot2 service
#   plasma_rig_stop                   stops every process the rig started (also on EXIT)
# Everything lives in a private folder (PLASMA_RIG_DIR): HOME, XDG_* (runtime folder mode 0700), the
# bus socket and the logs. Needs kwin-wayland, plasma-workspace, plasma-desktop, qtwayland5,
# dbus-daemon, python3-gi (the screenshot's pipe is passed as a file descriptor) and ImageMagick.

. "$(dirname "${BASH_SOURCE[0]}")/rig-processes.sh"

PLASMA_RIG_PIDS=()

plasma_rig_stop() {
    rig_stop_groups "${PLASMA_RIG_PIDS[@]}"
    PLASMA_RIG_PIDS=()
    if [[ -n ${PLASMA_RIG_DIR:-} && -d $PLASMA_RIG_DIR && -z ${PLASMA_RIG_KEEP:-} ]]; then
        rm -rf "$PLASMA_RIG_DIR"
    fi
}

plasma_rig_environment() {
    PLASMA_RIG_ENV=(PATH="$PATH" LANG=C.UTF-8
        HOME="$PLASMA_RIG_DIR/home" XDG_CONFIG_HOME="$PLASMA_RIG_DIR/home/.config"
        XDG_CACHE_HOME="$PLASMA_RIG_DIR/home/.cache" XDG_DATA_HOME="$PLASMA_RIG_DIR/home/.local/share"
        XDG_STATE_HOME="$PLASMA_RIG_DIR/home/.local/state" XDG_RUNTIME_DIR="$PLASMA_RIG_DIR/runtime"
        DBUS_SESSION_BUS_ADDRESS="unix:path=$PLASMA_RIG_DIR/session-bus"
        WAYLAND_DISPLAY="$PLASMA_RIG_WAYLAND_DISPLAY" XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
        XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
        # No GPU here: Mesa's software OpenGL, which KWin's screenshot effect needs.
        LIBGL_ALWAYS_SOFTWARE=1)
}

plasma_rig_run() {
    env -i "${PLASMA_RIG_ENV[@]}" "$@"
}

plasma_rig_spawn() {
    rig_spawn "$1" PLASMA_RIG_ENV "${@:2}"
    PLASMA_RIG_PIDS+=("$RIG_SPAWNED")
}

plasma_rig_script() { # SCRIPT: runs a desktop script in plasmashell, prints its reply
    plasma_rig_run gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
        --method org.kde.PlasmaShell.evaluateScript "$1"
}

# The activity manager lives in the libexec folder of the machine's multiarch triplet.
plasma_rig_activity_manager() {
    local found
    for found in /usr/lib/*/libexec/kactivitymanagerd /usr/libexec/kactivitymanagerd; do
        [[ -x $found ]] && { echo "$found"; return; }
    done
    echo kactivitymanagerd
}

plasma_rig_start() {
    local size=${1:-1920x1080} outputs=${2:-1}
    PLASMA_RIG_AREA="$((${size%x*} * outputs)) ${size#*x}"
    trap plasma_rig_stop EXIT
    PLASMA_RIG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/plasma-rig-XXXXXX")
    PLASMA_RIG_WAYLAND_DISPLAY="wayland-plasma-rig-$$"
    plasma_rig_environment
    rig_private_home "$PLASMA_RIG_DIR"
    # The packaged kwin_wayland carries a file capability (CAP_SYS_NICE) that cannot be granted here:
    # a plain copy starts.
    cp /usr/bin/kwin_wayland "$PLASMA_RIG_DIR/kwin_wayland" || return 1
    # KWin hands screenshots only to a program whose executable a .desktop file names with the
    # interface, and takes the first such file it finds: python3 has a .desktop file of its own, so the
    # screenshot runs a copy of the interpreter under a name only ours gives. The service cache is
    # built here, before anything starts, so it holds the file from the first call.
    cp "$(readlink -f /usr/bin/python3)" "$PLASMA_RIG_DIR/rig-screenshot" || return 1
    mkdir -p "$PLASMA_RIG_DIR/home/.local/share/applications"
    printf '[Desktop Entry]\nType=Application\nName=Rig screenshot\nExec=%s\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\nNoDisplay=true\n' \
        "$PLASMA_RIG_DIR/rig-screenshot" >"$PLASMA_RIG_DIR/home/.local/share/applications/rig-screenshot.desktop"
    plasma_rig_run kbuildsycoca5 --noincremental >"$PLASMA_RIG_DIR/sycoca.log" 2>&1
    # No lock screen, and no animations to wait for (PLASMA_RIG_ANIMATIONS=1 keeps Plasma's own).
    [[ -n ${PLASMA_RIG_ANIMATIONS:-} ]] ||
        printf '[KDE]\nAnimationDurationFactor=0\n' >"$PLASMA_RIG_DIR/home/.config/kdeglobals"
    printf '[Daemon]\nAutolock=false\nLockOnResume=false\n' >"$PLASMA_RIG_DIR/home/.config/kscreenlockerrc"
    plasma_rig_spawn "$PLASMA_RIG_DIR/session-bus.log" dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$PLASMA_RIG_DIR/session-bus"
    rig_wait_for 20 test -S "$PLASMA_RIG_DIR/session-bus" || { echo "plasma rig: no session bus" >&2; return 1; }
    plasma_rig_spawn "$PLASMA_RIG_DIR/kwin.log" "$PLASMA_RIG_DIR/kwin_wayland" --virtual \
        --width "${size%x*}" --height "${size#*x}" --output-count "$outputs" --socket "$PLASMA_RIG_WAYLAND_DISPLAY"
    rig_wait_for 60 test -S "$PLASMA_RIG_DIR/runtime/$PLASMA_RIG_WAYLAND_DISPLAY" ||
        { echo "plasma rig: KWin did not come up; its log:" >&2; tail -n 20 "$PLASMA_RIG_DIR/kwin.log" >&2; return 1; }
    # plasmashell asks the activity manager for the current activity before it lays out desktops.
    plasma_rig_spawn "$PLASMA_RIG_DIR/activities.log" "$(plasma_rig_activity_manager)"
    plasma_rig_spawn "$PLASMA_RIG_DIR/plasmashell.log" plasmashell --no-respawn
    if ! rig_wait_for 120 plasma_rig_script 'if (desktops().length < 1) throw "no desktop yet";'; then
        echo "plasma rig: plasmashell did not come up; its log:" >&2
        tail -n 30 "$PLASMA_RIG_DIR/plasmashell.log" >&2
        return 1
    fi
    # The desktop's first frame.
    sleep 3
}

plasma_rig_screenshot() {
    local file=$1
    rm -f "$file"
    plasma_rig_run "$PLASMA_RIG_DIR/rig-screenshot" - "$file" $PLASMA_RIG_AREA <<'PY' && [[ -s $file ]]
import os, subprocess, sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
read_end, write_end = os.pipe()
fds = Gio.UnixFDList.new()
index = fds.append(write_end)
os.close(write_end)
reply, _ = bus.call_with_unix_fd_list_sync(
    "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
    GLib.Variant("(iiuua{sv}h)", (0, 0, int(sys.argv[2]), int(sys.argv[3]),
                                  {"native-resolution": GLib.Variant("b", True)}, index)),
    GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 30000, fds, None)
fds = None
data = b""
while True:
    chunk = os.read(read_end, 1 << 20)
    if not chunk:
        break
    data += chunk
meta = reply.unpack()[0]
width, height, stride = meta["width"], meta["height"], meta["stride"]
# QImage::Format_ARGB32 / RGB32 in memory order B, G, R, A: ImageMagick reads it as BGRA.
rows = b"".join(data[y * stride:y * stride + width * 4] for y in range(height))
subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "bgra:-", "-alpha", "off", sys.argv[1]],
               input=rows, check=True)
PY
}
