# What the desktop rigs share: daemons in process groups of their own, stopped last started first;
# waiting for a condition; a private home. Source it.

# Ends the process groups led by the given process ids, the last one first (the desktop before its
# buses and its display server): TERM, five seconds, then KILL.
rig_stop_groups() {
    local pids=("$@") i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill -TERM -- "-$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL -- "-$pid" 2>/dev/null
        { wait "$pid"; } 2>/dev/null # a daemon that crashes on the way out is not news here
    done
}

# rig_spawn LOG ENVIRONMENT_ARRAY_NAME COMMAND…: starts a daemon with exactly that environment in a
# process group of its own; its process id (the group's) is left in RIG_SPAWNED. The subshell execs,
# so the id is the daemon's own.
rig_spawn() {
    local log=$1
    local -n environment=$2
    shift 2
    (exec env -i "${environment[@]}" setsid "$@" >"$log" 2>&1 </dev/null) &
    RIG_SPAWNED=$!
}

# rig_wait_for SECONDS COMMAND…: polls until the command succeeds; fails when the time is up.
rig_wait_for() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.3
    done
}

# A private home under DIR: HOME's XDG folders, and a runtime folder only its owner may enter.
rig_private_home() {
    mkdir -p "$1"/home/{.config,.cache,.local/share,.local/state} "$1/runtime" && chmod 0700 "$1/runtime"
}
