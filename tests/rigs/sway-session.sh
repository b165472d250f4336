# A headless sway for tests, run as an unprivileged user (sway refuses root), as a library of shell
# functions. Source it, then:
#   sway_rig_start 1920x1080             one headless output (HEADLESS-1) of that size; waits until sway answers
#   sway_rig_run COMMAND …               runs a command inside the session, as the session's user
#   sway_rig_add_output WIDTHxHEIGHT     adds a headless output of that mode; prints its name
#   sway_rig_screenshot FILE.png         the whole layout (grim)
#   sway_rig_pids_of NAME                the programs called NAME running in this session
#   sway_rig_stop                        stops every process the rig started (also on EXIT)
# The user is SWAY_RIG_UID (65534, nobody, unless set). SWAY_RIG_NO_SWAYBG=1 keeps sway from starting
# a swaybg of its own. Everything lives in a private folder
# (SWAY_RIG_DIR, readable by that user): HOME, XDG_* (the runtime folder mode 0700 and owned by the
# user), the config and sway's log (SWAY_RIG_DIR/sway.log). Needs sway, swaymsg, grim and setpriv.

. "$(dirname "${BASH_SOURCE[0]}")/rig-processes.sh"

SWAY_RIG_PIDS=()
SWAY_RIG_UID=${SWAY_RIG_UID:-65534}

sway_rig_stop() {
    rig_stop_groups "${SWAY_RIG_PIDS[@]}"
    SWAY_RIG_PIDS=()
    if [[ -n ${SWAY_RIG_DIR:-} && -d $SWAY_RIG_DIR && -z ${SWAY_RIG_KEEP:-} ]]; then
        rm -rf "$SWAY_RIG_DIR"
    fi
}

sway_rig_environment() {
    SWAY_RIG_ENV=(PATH="$PATH" LANG=C.UTF-8 USER=nobody LOGNAME=nobody
        HOME="$SWAY_RIG_DIR/home" XDG_CONFIG_HOME="$SWAY_RIG_DIR/home/.config"
        XDG_CACHE_HOME="$SWAY_RIG_DIR/home/.cache" XDG_DATA_HOME="$SWAY_RIG_DIR/home/.local/share"
        XDG_STATE_HOME="$SWAY_RIG_DIR/home/.local/state" XDG_RUNTIME_DIR="$SWAY_RIG_DIR/runtime"
        XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway)
    [[ -n ${SWAY_RIG_SOCKET:-} ]] && SWAY_RIG_ENV+=(WAYLAND_DISPLAY="$SWAY_RIG_WAYLAND_DISPLAY" SWAYSOCK="$SWAY_RIG_SOCKET")
}

# The session's user, with no groups of root's.
sway_rig_as_user() {
    setpriv --reuid="$SWAY_RIG_UID" --regid="$SWAY_RIG_UID" --clear-groups "$@"
}

# Runs one command inside the session, as its user.
sway_rig_run() {
    sway_rig_as_user env -i "${SWAY_RIG_ENV[@]}" "$@"
}

sway_rig_start() {
    local size=${1:-1920x1080}
    trap sway_rig_stop EXIT
    SWAY_RIG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/sway-rig-XXXXXX")
    SWAY_RIG_SOCKET=""
    sway_rig_environment
    rig_private_home "$SWAY_RIG_DIR"
    # The folder is the user's: sway and the programs under test write below it.
    chmod 0755 "$SWAY_RIG_DIR"
    chown -R "$SWAY_RIG_UID:$SWAY_RIG_UID" "$SWAY_RIG_DIR/home" "$SWAY_RIG_DIR/runtime"
    # No bar, and a black background of sway's own: the screen shows only what the test puts there.
    # SWAY_RIG_NO_SWAYBG=1: sway starts no swaybg of its own (its background layer is then free for
    # another program's, which an older one of sway's would cover).
    local background="output * bg #000000 solid_color"
    [[ -n ${SWAY_RIG_NO_SWAYBG:-} ]] && background="swaybg_command -"
    cat >"$SWAY_RIG_DIR/config" <<EOF
output HEADLESS-1 mode $size position 0 0
$background
default_border none
EOF
    local environment=("${SWAY_RIG_ENV[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman)
    (exec setpriv --reuid="$SWAY_RIG_UID" --regid="$SWAY_RIG_UID" --clear-groups env -i "${environment[@]}" \
        setsid sway -c "$SWAY_RIG_DIR/config" >"$SWAY_RIG_DIR/sway.log" 2>&1 </dev/null) &
    SWAY_RIG_PIDS+=("$!")
    # sway names its own sockets (the Wayland one the first free "wayland-N"): the private runtime
    # folder holds only its.
    local deadline=$((SECONDS + 30)) socket="" display=""
    while ((SECONDS < deadline)); do
        socket=$(find "$SWAY_RIG_DIR/runtime" -maxdepth 1 -type s -name 'sway-ipc.*.sock' -print -quit 2>/dev/null)
        display=$(find "$SWAY_RIG_DIR/runtime" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' -quit 2>/dev/null)
        [[ -n $socket && -n $display ]] && break
        sleep 0.2
    done
    if [[ -z $socket || -z $display ]]; then
        echo "sway rig: sway did not come up; its log:" >&2
        tail -n 30 "$SWAY_RIG_DIR/sway.log" >&2
        return 1
    fi
    SWAY_RIG_SOCKET=$socket
    SWAY_RIG_WAYLAND_DISPLAY=$display
    sway_rig_environment
    if ! rig_wait_for 30 sway_rig_run swaymsg -t get_outputs; then
        echo "sway rig: sway does not answer on $socket; its log:" >&2
        tail -n 30 "$SWAY_RIG_DIR/sway.log" >&2
        return 1
    fi
}

# The names of the outputs, one a line.
sway_rig_outputs() {
    sway_rig_run swaymsg -t get_outputs -r | grep -o '"name": "[^"]*"' | cut -d'"' -f4
}

sway_rig_add_output() {
    local mode=$1 before after name
    before=$(sway_rig_outputs)
    sway_rig_run swaymsg create_output >/dev/null || return 1
    rig_wait_for 10 sway_rig_new_output "$before" || { echo "sway rig: no new output" >&2; return 1; }
    name=$(comm -13 <(sort <<<"$before") <(sway_rig_outputs | sort) | head -1)
    sway_rig_run swaymsg output "$name" mode "$mode" >/dev/null || return 1
    echo "$name"
}

# The process ids of the programs called NAME that run in this session, one a line: those whose
# XDG_RUNTIME_DIR is the rig's, so that another rig's, run as the same user, are not counted.
sway_rig_pids_of() {
    local pid
    for pid in $(pgrep -u "$SWAY_RIG_UID" -x "$1"); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$SWAY_RIG_DIR/runtime" && echo "$pid"
    done
}

sway_rig_new_output() {
    [[ $(sway_rig_outputs | wc -l) -gt $(wc -l <<<"$1") ]]
}

sway_rig_screenshot() {
    local file=$1
    rm -f "$file"
    # grim runs as the session's user and writes where that user may: a file of its own, copied out.
    local own="$SWAY_RIG_DIR/home/.cache/grim-shot.png"
    sway_rig_run grim "$own" && cp "$own" "$file" && [[ -s $file ]]
}
