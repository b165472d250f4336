# A headless GNOME Shell (Wayland) for tests, as a library of shell functions. Source it, then:
#   gnome_rig_start 1920x1080 [1280x1024 …]   one virtual monitor per size; waits until the shell answers
#   gnome_rig_run COMMAND …                   runs a command inside the session (its bus, its display)
#   gnome_rig_screenshot FILE.png             the whole stage, through the shell's own screenshot service
#   gnome_rig_restart_shell                   a new shell on the same buses, HOME and dconf: a new login
#                                             as far as the shell is concerned (it loads new extensions)
#   gnome_rig_stop                            stops every process the rig started (also on EXIT)
# Everything lives in a private folder (GNOME_RIG_DIR): HOME, XDG_* (runtime folder mode 0700), the
# buses' sockets and the shell's log (GNOME_RIG_DIR/shell.log). Needs gnome-shell, dbus-daemon and
# /usr/bin/python3 with python3-gi (the screenshot caller must own a bus name on the shell's allow-list).

. "$(dirname "${BASH_SOURCE[0]}")/rig-processes.sh"

GNOME_RIG_PIDS=()

gnome_rig_stop() {
    rig_stop_groups "${GNOME_RIG_PIDS[@]}"
    GNOME_RIG_PIDS=()
    if [[ -n ${GNOME_RIG_DIR:-} && -d $GNOME_RIG_DIR && -z ${GNOME_RIG_KEEP:-} ]]; then
        rm -rf "$GNOME_RIG_DIR"
    fi
}

# The session's environment, for env -i.
gnome_rig_environment() {
    GNOME_RIG_ENV=(PATH="$PATH" LANG=C.UTF-8
        HOME="$GNOME_RIG_DIR/home" XDG_CONFIG_HOME="$GNOME_RIG_DIR/home/.config"
        XDG_CACHE_HOME="$GNOME_RIG_DIR/home/.cache" XDG_DATA_HOME="$GNOME_RIG_DIR/home/.local/share"
        XDG_STATE_HOME="$GNOME_RIG_DIR/home/.local/state" XDG_RUNTIME_DIR="$GNOME_RIG_DIR/runtime"
        DBUS_SESSION_BUS_ADDRESS="unix:path=$GNOME_RIG_DIR/session-bus"
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$GNOME_RIG_DIR/system-bus"
        WAYLAND_DISPLAY="$GNOME_RIG_WAYLAND_DISPLAY" XDG_SESSION_TYPE=wayland
        XDG_CURRENT_DESKTOP=GNOME)
}

# Runs one command inside the session (its buses, its display, its private folders).
gnome_rig_run() {
    env -i "${GNOME_RIG_ENV[@]}" "$@"
}

# Starts a daemon in a process group of its own and remembers it for gnome_rig_stop. The subshell
# execs, so the remembered process id is the daemon's and leads its group.
gnome_rig_spawn() {
    rig_spawn "$1" GNOME_RIG_ENV "${@:2}"
    GNOME_RIG_PIDS+=("$RIG_SPAWNED")
}

gnome_rig_wait_for() { rig_wait_for "$@"; }

gnome_rig_bus_call() { # DESTINATION PATH METHOD ARGS…
    gnome_rig_run gdbus call --session --dest "$1" --object-path "$2" --method "$3" "${@:4}"
}

gnome_rig_start() {
    local monitors=("$@")
    ((${#monitors[@]})) || monitors=(1920x1080)
    trap gnome_rig_stop EXIT
    GNOME_RIG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/gnome-rig-XXXXXX")
    GNOME_RIG_WAYLAND_DISPLAY="wayland-rig-$$"
    gnome_rig_environment
    rig_private_home "$GNOME_RIG_DIR"
    # The shell asks the system bus for logind and friends; a private one lets it go on without them.
    gnome_rig_spawn "$GNOME_RIG_DIR/system-bus.log" dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$GNOME_RIG_DIR/system-bus"
    gnome_rig_spawn "$GNOME_RIG_DIR/session-bus.log" dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$GNOME_RIG_DIR/session-bus"
    gnome_rig_wait_for 20 test -S "$GNOME_RIG_DIR/session-bus" || { echo "gnome rig: no session bus" >&2; return 1; }
    gnome_rig_wait_for 20 test -S "$GNOME_RIG_DIR/system-bus" || { echo "gnome rig: no system bus" >&2; return 1; }
    GNOME_RIG_SHELL_ARGUMENTS=(--headless --wayland --wayland-display="$GNOME_RIG_WAYLAND_DISPLAY" --no-x11)
    local size
    for size in "${monitors[@]}"; do GNOME_RIG_SHELL_ARGUMENTS+=(--virtual-monitor "$size"); done
    gnome_rig_start_shell
}

gnome_rig_start_shell() {
    gnome_rig_spawn "$GNOME_RIG_DIR/shell.log" gnome-shell "${GNOME_RIG_SHELL_ARGUMENTS[@]}"
    GNOME_RIG_SHELL_PID=$RIG_SPAWNED
    if ! gnome_rig_wait_for 90 gnome_rig_bus_call org.gnome.Shell /org/gnome/Shell \
        org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive; then
        echo "gnome rig: the shell did not come up; its log:" >&2
        tail -n 30 "$GNOME_RIG_DIR/shell.log" >&2
        return 1
    fi
    # The shell starts in the overview, which hides the background behind a dimmed copy.
    # A shell still busy starting (a loaded machine) may open it again after the first request: ask
    # until it stays closed.
    gnome_rig_wait_for 60 gnome_rig_close_overview || { echo "gnome rig: the overview stays open" >&2; return 1; }
    # The overview's closing animation and the first frame of the background.
    sleep 1
}

gnome_rig_restart_shell() {
    rig_stop_groups "$GNOME_RIG_SHELL_PID"
    local kept=() pid
    for pid in "${GNOME_RIG_PIDS[@]}"; do [[ $pid == "$GNOME_RIG_SHELL_PID" ]] || kept+=("$pid"); done
    GNOME_RIG_PIDS=("${kept[@]}")
    # The shell's log of the first run stays beside the new one.
    [[ -f $GNOME_RIG_DIR/shell.log ]] && mv "$GNOME_RIG_DIR/shell.log" "$GNOME_RIG_DIR/shell-before-restart.log"
    gnome_rig_start_shell
}

gnome_rig_close_overview() {
    gnome_rig_bus_call org.gnome.Shell /org/gnome/Shell org.freedesktop.DBus.Properties.Set \
        org.gnome.Shell OverviewActive '<false>' >/dev/null || return 1
    sleep 1
    gnome_rig_overview_closed
}

gnome_rig_overview_closed() {
    [[ $(gnome_rig_bus_call org.gnome.Shell /org/gnome/Shell org.freedesktop.DBus.Properties.Get \
        org.gnome.Shell OverviewActive) == "(<false>,)" ]]
}

gnome_rig_screenshot() {
    local file=$1
    rm -f "$file"
    gnome_rig_run /usr/bin/python3 - "$file" <<'PY'
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
# The shell answers screenshot calls only from names on its allow-list.
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
              GLib.Variant("(su)", ("org.gnome.Screenshot", 4)), GLib.VariantType("(u)"),
              Gio.DBusCallFlags.NONE, -1, None)
result = bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                       "org.gnome.Shell.Screenshot", "Screenshot",
                       GLib.Variant("(bbs)", (False, False, sys.argv[1])), GLib.VariantType("(bs)"),
                       Gio.DBusCallFlags.NONE, 30000, None)
sys.exit(0 if result.unpack()[0] else 1)
PY
    [[ -s $file ]]
}
