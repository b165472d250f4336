#!/bin/bash
# The session helper itself: a run returns its command's status and leaves no server behind, and a
# session whose owner dies ends by itself.
set -u
helper="$(dirname "${BASH_SOURCE[0]}")/x11-session.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Servers are told apart by process id: another test may take a display number as soon as it is free.

server_gone() { # pid: whether that server has ended within ten seconds
    local i
    for ((i = 0; i < 100; ++i)); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

for wm in none openbox i3; do
    out=$(mktemp)
    bash "$helper" run "$wm" 800x600 -- sh -c 'echo "$DISPLAY $HOME $(cat "$X11_SESSION_DIR/xvfb.pid")"; xprop -root _NET_SUPPORTING_WM_CHECK; exit 3' >"$out" 2>&1
    status=$?
    [[ $status == 3 ]] || fail "$wm: run exited with $status, not the command's 3: $(cat "$out")"
    read -r display home pid <"$out"
    [[ $display == :* ]] || fail "$wm: no display given to the command: $(cat "$out")"
    [[ $home == /tmp/* || $home == "${TMPDIR:-/tmp}"/* ]] || fail "$wm: HOME is not private: $home"
    if [[ $wm == none ]]; then
        grep -q 'window id' "$out" && fail "none: a window manager announced itself"
    else
        grep -q 'window id' "$out" || fail "$wm: the window manager did not announce itself"
    fi
    [[ -n $pid ]] || fail "$wm: no server process found"
    [[ -n $pid ]] && { server_gone "$pid" || fail "$wm: the server on $display still runs after run"; }
    rm -f "$out"
done

# A session owned by a process that dies ends with it.
dir=$(mktemp -d)
sleep 300 &
owner=$!
display=$(bash "$helper" start none "$dir/s" 640x480 "$owner") || fail "start failed"
if [[ $display == :* ]]; then
    xprop -display "$display" -root >/dev/null 2>&1 || fail "no server on $display after start"
    pid=$(cat "$dir/s/xvfb.pid")
    kill "$owner"
    server_gone "$pid" || fail "the server on $display outlived its owner"
fi
bash "$helper" stop "$dir/s"
kill "$owner" 2>/dev/null
rm -rf "$dir"

[[ $failures == 0 ]] && echo "all passed"
exit $((failures > 0))
