#!/bin/bash
# A private X11 session for tests that need a real desktop: Xvfb on a free display, optionally a window
# manager, in a process group of its own with its own HOME and XDG folders.
#
#   x11-session.sh start WM DIR [WIDTHxHEIGHT] [OWNER_PID]
#       WM: none, openbox or i3. Prints ":N" once the server accepts connections and the window manager
#       has announced itself. DIR (created, empty or absent) holds the session's home, logs and state.
#       When OWNER_PID is given the session also ends as soon as that process is gone.
#   x11-session.sh env DIR          export lines for DISPLAY, HOME, XDG_* and X11_SESSION_DIR (eval them);
#                                   DIR/xvfb.pid holds the server's process id
#   x11-session.sh launch DIR CMD…  starts CMD in the session, prints its process id; stop ends it
#   x11-session.sh screenshot DIR FILE   the root window as FILE (format from its extension: png, ppm…)
#   x11-session.sh stop DIR         ends the launched programs and the session's process group
#   x11-session.sh run WM [WIDTHxHEIGHT] -- CMD…   start, run CMD with the session's environment, stop
#                                                  on every path; exits with CMD's status
set -u

die() { echo "x11-session: $*" >&2; exit 2; }

session_env() {
    session_env_from "$1" "$(cat "$1/display")"
}

write_i3_config() {
    # No bar (it would need i3status) and wide outer gaps, so the root window shows around a tiled window.
    cat >"$1" <<'CONFIG'
# i3 config file (v4)
font pango:DejaVu Sans 8
default_border normal
gaps outer 60
focus_follows_mouse no
CONFIG
}

# Runs in its own session: the server, the window manager and the watch on the owner share its group.
supervise() {
    local wm=$1 dir=$2 size=$3 owner=$4
    echo $$ >"$dir/pgid.tmp" && mv "$dir/pgid.tmp" "$dir/pgid"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display.number" \
        >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    local i
    for ((i = 0; i < 300; ++i)); do
        [[ $(cat "$dir/display.number" 2>/dev/null) == *[0-9]* ]] && break
        sleep 0.1
    done
    local number
    number=$(tr -dc 0-9 <"$dir/display.number")
    [[ -n $number ]] || { echo "Xvfb did not start" >&2; exit 1; }
    echo ":$number" >"$dir/display.tmp"
    eval "$(session_env_from "$dir" ":$number")"
    case $wm in
    none) ;;
    openbox) openbox --sm-disable >"$dir/wm.log" 2>&1 & ;;
    i3)
        write_i3_config "$dir/i3.config"
        i3 -c "$dir/i3.config" >"$dir/wm.log" 2>&1 &
        ;;
    *) echo "unknown window manager $wm" >&2; exit 1 ;;
    esac
    if [[ $wm != none ]]; then
        for ((i = 0; i < 300; ++i)); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            sleep 0.1
        done
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
            || { echo "$wm did not start" >&2; exit 1; }
    fi
    mv "$dir/display.tmp" "$dir/display"
    if [[ -n $owner ]]; then
        while kill -0 "$owner" 2>/dev/null; do sleep 1; done
        kill -TERM -- "-$$"
    else
        wait
    fi
}

session_env_from() {
    local dir=$1 display=$2
    echo "export DISPLAY=$display X11_SESSION_DIR='$dir'"
    echo "export HOME='$dir/home' XDG_CONFIG_HOME='$dir/config' XDG_CACHE_HOME='$dir/cache'"
    echo "export XDG_DATA_HOME='$dir/data' XDG_RUNTIME_DIR='$dir/runtime' XDG_STATE_HOME='$dir/state'"
    echo "unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS"
}

start() {
    local wm=$1 dir=$2 size=${3:-1280x800} owner=${4:-}
    mkdir -p "$dir" || die "cannot create $dir"
    dir=$(cd "$dir" && pwd)
    [[ -e $dir/pgid ]] && die "$dir already holds a session"
    mkdir -p "$dir"/{home,config,cache,data,state,runtime} && chmod 700 "$dir/runtime"
    setsid bash "${BASH_SOURCE[0]}" _supervise "$wm" "$dir" "$size" "$owner" </dev/null >"$dir/session.log" 2>&1 &
    local supervisor=$! i
    for ((i = 0; i < 600; ++i)); do
        if [[ -s $dir/display ]]; then
            cat "$dir/display"
            return 0
        fi
        kill -0 "$supervisor" 2>/dev/null || break
        sleep 0.1
    done
    cat "$dir/session.log" >&2
    stop "$dir"
    die "the session ($wm) did not start"
}

stop() {
    local dir=$1 pid pgid i
    if [[ -s $dir/clients ]]; then
        while read -r pid; do kill -TERM "$pid" 2>/dev/null; done <"$dir/clients"
    fi
    [[ -s $dir/pgid ]] || return 0
    pgid=$(cat "$dir/pgid")
    kill -TERM -- "-$pgid" 2>/dev/null
    for ((i = 0; i < 50; ++i)); do
        kill -0 -- "-$pgid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL -- "-$pgid" 2>/dev/null
    rm -f "$dir/pgid"
    return 0
}

command=${1:-}
shift || true
case $command in
_supervise) supervise "$@" ;;
start)
    [[ $# -ge 2 ]] || die "usage: start WM DIR [WIDTHxHEIGHT] [OWNER_PID]"
    start "$@"
    ;;
env)
    [[ -s ${1:-}/display ]] || die "no session in ${1:-}"
    session_env "$1"
    ;;
launch)
    dir=${1:-}
    shift
    [[ -s $dir/display ]] || die "no session in $dir"
    (eval "$(session_env "$dir")"; exec "$@") </dev/null >>"$dir/clients.log" 2>&1 &
    echo $! >>"$dir/clients"
    echo $!
    ;;
screenshot)
    [[ -s ${1:-}/display ]] || die "no session in ${1:-}"
    import -display "$(cat "$1/display")" -window root "$2"
    ;;
stop) stop "${1:?usage: stop DIR}" ;;
run)
    wm=${1:?usage: run WM [WIDTHxHEIGHT] -- CMD…}
    shift
    size=1280x800
    [[ ${1:-} != -- ]] && { size=$1; shift; }
    [[ ${1:-} == -- ]] || die "usage: run WM [WIDTHxHEIGHT] -- CMD…"
    shift
    dir=$(mktemp -d "${TMPDIR:-/tmp}/x11-session.XXXXXX")
    trap 'stop "$dir"; rm -rf "$dir"' EXIT
    trap 'exit 130' INT TERM
    start "$wm" "$dir" "$size" $$ >/dev/null || exit 2
    (eval "$(session_env "$dir")"; "$@")
    ;;
*) die "usage: x11-session.sh start|env|launch|screenshot|stop|run …" ;;
esac
