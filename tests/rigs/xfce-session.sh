# A headless XFCE desktop (Xvfb, xfwm4, xfdesktop) for tests, as a library of shell functions. Source it:
#   xfce_rig_start WIDTHxHEIGHT         an X screen of that size; waits until xfdesktop draws the desktop
#   xfce_rig_run COMMAND …              runs a command inside the session (its display, bus, folders)
#   xfce_rig_screenshot FILE.png        the root window (ImageMagick's import)
#   xfce_rig_stop                       stops every process the rig started (also on EXIT)
# Several monitors: Xvfb has one output, "screen", whose monitor covers the whole screen unless
# XFCE_RIG_OUTPUT_MODE (e.g. 1280x1024) gives it a smaller mode at the top left corner;
# XFCE_RIG_MONITORS adds RandR monitors without an output ("wide:1920x1080+1280+0 …"), and
# XFCE_RIG_PRIMARY names the primary one. xfdesktop draws only monitors that have an output.
# Everything lives in a private folder (XFCE_RIG_DIR): HOME, XDG_* (runtime folder mode 0700), the
# bus's socket and the logs. The display number is the first free one (Xvfb -displayfd).

. "$(dirname "${BASH_SOURCE[0]}")/rig-processes.sh"

XFCE_RIG_PIDS=()

xfce_rig_stop() {
    rig_stop_groups "${XFCE_RIG_PIDS[@]}"
    XFCE_RIG_PIDS=()
    if [[ -n ${XFCE_RIG_DIR:-} && -d $XFCE_RIG_DIR && -z ${XFCE_RIG_KEEP:-} ]]; then
        rm -rf "$XFCE_RIG_DIR"
    fi
}

xfce_rig_environment() {
    XFCE_RIG_ENV=(PATH="$PATH" LANG=C.UTF-8
        HOME="$XFCE_RIG_DIR/home" XDG_CONFIG_HOME="$XFCE_RIG_DIR/home/.config"
        XDG_CACHE_HOME="$XFCE_RIG_DIR/home/.cache" XDG_DATA_HOME="$XFCE_RIG_DIR/home/.local/share"
        XDG_STATE_HOME="$XFCE_RIG_DIR/home/.local/state" XDG_RUNTIME_DIR="$XFCE_RIG_DIR/runtime"
        DBUS_SESSION_BUS_ADDRESS="unix:path=$XFCE_RIG_DIR/session-bus"
        DISPLAY="$XFCE_RIG_DISPLAY" XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=XFCE)
}

# Runs one command inside the session.
xfce_rig_run() {
    env -i "${XFCE_RIG_ENV[@]}" "$@"
}

# Starts a daemon in a process group of its own (the subshell execs, so the pid is the daemon's).
xfce_rig_spawn() {
    rig_spawn "$1" XFCE_RIG_ENV "${@:2}"
    XFCE_RIG_PIDS+=("$RIG_SPAWNED")
}

xfce_rig_wait_for() { rig_wait_for "$@"; }

# True once xfdesktop has mapped its desktop window.
xfce_rig_desktop_ready() {
    xfce_rig_run xdotool search --onlyvisible --classname xfdesktop >/dev/null
}

xfce_rig_start() {
    local size=${1:-1920x1080}
    trap xfce_rig_stop EXIT
    XFCE_RIG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/xfce-rig-XXXXXX")
    rig_private_home "$XFCE_RIG_DIR"
    # -noreset: the server keeps its state when a client leaves; -displayfd: the first free display.
    local displayfile="$XFCE_RIG_DIR/display"
    (exec setsid Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${size}x24" 3>"$displayfile" \
        >"$XFCE_RIG_DIR/xvfb.log" 2>&1 </dev/null) &
    XFCE_RIG_PIDS+=("$!")
    xfce_rig_wait_for 20 test -s "$displayfile" || { echo "xfce rig: Xvfb did not start" >&2; return 1; }
    XFCE_RIG_DISPLAY=":$(head -n 1 "$displayfile")"
    xfce_rig_environment
    if [[ -n ${XFCE_RIG_OUTPUT_MODE:-} ]]; then
        local w=${XFCE_RIG_OUTPUT_MODE%x*} h=${XFCE_RIG_OUTPUT_MODE#*x}
        # Timings do not matter to Xvfb; xrandr only needs a well-formed mode line.
        xfce_rig_run xrandr --newmode rigmode 60 "$w" $((w + 20)) $((w + 40)) $((w + 60)) \
            "$h" $((h + 3)) $((h + 6)) $((h + 9)) &&
            xfce_rig_run xrandr --addmode screen rigmode &&
            xfce_rig_run xrandr --fb "$size" --output screen --mode rigmode --pos 0x0 ||
            { echo "xfce rig: cannot give the output the mode $XFCE_RIG_OUTPUT_MODE" >&2; return 1; }
    fi
    local monitor name geometry
    for monitor in ${XFCE_RIG_MONITORS:-}; do
        name=${monitor%%:*}
        geometry=${monitor#*:}
        local w=${geometry%%x*} rest=${geometry#*x}
        local h=${rest%%+*} position=${rest#*+}
        [[ $name == "${XFCE_RIG_PRIMARY:-}" ]] && name="*$name"
        xfce_rig_run xrandr --setmonitor "$name" "$w/0x$h/0+$position" none ||
            { echo "xfce rig: xrandr --setmonitor $monitor failed" >&2; return 1; }
    done
    xfce_rig_spawn "$XFCE_RIG_DIR/session-bus.log" dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$XFCE_RIG_DIR/session-bus"
    xfce_rig_wait_for 20 test -S "$XFCE_RIG_DIR/session-bus" || { echo "xfce rig: no session bus" >&2; return 1; }
    xfce_rig_spawn "$XFCE_RIG_DIR/xfwm4.log" xfwm4 --compositor=off
    xfce_rig_spawn "$XFCE_RIG_DIR/xfdesktop.log" xfdesktop
    if ! xfce_rig_wait_for 60 xfce_rig_desktop_ready; then
        echo "xfce rig: xfdesktop did not come up; its log:" >&2
        tail -n 30 "$XFCE_RIG_DIR/xfdesktop.log" >&2
        return 1
    fi
    # Its first backdrop is drawn after the window is mapped.
    sleep 1
}

xfce_rig_screenshot() {
    xfce_rig_run import -window root "$1"
}
