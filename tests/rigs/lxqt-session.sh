#!/bin/bash
# LXQt's desktop in a private X11 session of x11-session.sh: a session bus and `pcmanfm-qt --desktop
# --profile=lxqt` (what LXQt's autostart runs), as the session's launched programs, so that
# `x11-session.sh stop DIR` ends them with the session.
#
#   lxqt-session.sh start DIR   in the session DIR (x11-session.sh start openbox DIR …, monitors set up
#                               as wanted first): writes the lxqt profile's settings.conf when the session
#                               has none (no desktop icons, which would cover the picture), starts the bus
#                               and pcmanfm-qt, and waits until its desktop window is mapped
#   lxqt-session.sh env DIR     export lines: the session's, plus XDG_CURRENT_DESKTOP=LXQt and the bus
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

die() { echo "lxqt-session: $*" >&2; exit 2; }

lxqt_env() {
    bash "$here/x11-session.sh" env "$1" || return 1
    echo "export XDG_CURRENT_DESKTOP=LXQt XDG_SESSION_TYPE=x11 DBUS_SESSION_BUS_ADDRESS='unix:path=$1/lxqt-bus'"
}

# True once pcmanfm-qt has mapped a window of the desktop type.
desktop_mapped() {
    local window
    for window in $(xdotool search --onlyvisible --class pcmanfm-qt 2>/dev/null); do
        xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DESKTOP && return 0
    done
    return 1
}

start() {
    local dir=$1 i
    [[ -s $dir/display ]] || die "no session in $dir"
    (
        eval "$(lxqt_env "$dir")" || exit 1
        local settings="$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf"
        if [[ ! -e $settings ]]; then
            mkdir -p "$(dirname "$settings")"
            printf '[Desktop]\nHideItems=true\nDesktopShortcuts=@Invalid()\nWallpaperMode=zoom\nBgColor=#000000\n' >"$settings"
        fi
    ) || die "cannot prepare the lxqt profile"
    bash "$here/x11-session.sh" launch "$dir" dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$dir/lxqt-bus" >/dev/null
    for ((i = 0; i < 100; ++i)); do [[ -S $dir/lxqt-bus ]] && break; sleep 0.1; done
    [[ -S $dir/lxqt-bus ]] || die "the session bus did not start"
    bash "$here/x11-session.sh" launch "$dir" env XDG_CURRENT_DESKTOP=LXQt XDG_SESSION_TYPE=x11 \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/lxqt-bus" pcmanfm-qt --desktop --profile=lxqt >/dev/null
    for ((i = 0; i < 200; ++i)); do
        (eval "$(lxqt_env "$dir")"; desktop_mapped) && { sleep 1; return 0; }
        sleep 0.1
    done
    tail -n 20 "$dir/clients.log" >&2
    die "pcmanfm-qt did not map its desktop window"
}

command=${1:-}
shift || true
case $command in
start) start "${1:?usage: start DIR}" ;;
env) lxqt_env "${1:?usage: env DIR}" ;;
*) die "usage: lxqt-session.sh start|env DIR" ;;
esac
