# Shared checks of the desktop rigs: pixels of a screenshot and waiting for the screen to show them.
# Source it; functions print what failed to stderr and return non-zero.

# The colour at X Y of a PNG as RRGGBB.
rig_pixel() {
    local hex
    hex=$(convert "$1" -format "%[hex:p{$2,$3}]" info:) || return 1
    echo "${hex:0:6}"
}

# Whether two RRGGBB colours are within a few steps on every channel (the desktop may filter the image
# when it draws it).
rig_near() {
    local a=$1 b=$2 i
    for i in 0 2 4; do
        local d=$((16#${a:i:2} - 16#${b:i:2}))
        ((d < 0)) && d=$((-d))
        ((d <= 6)) || return 1
    done
}

# Checks the points of a screenshot: rig_expect FILE "X Y RRGGBB" … Prints every mismatch.
rig_expect() {
    local file=$1 point ok=0
    shift
    for point in "$@"; do
        read -r x y want <<<"$point"
        local got
        got=$(rig_pixel "$file" "$x" "$y")
        if ! rig_near "$got" "$want"; then
            echo "  at ($x, $y): expected $want, screen shows $got" >&2
            ok=1
        fi
    done
    return $ok
}

# The points each monitor's two blocks must show, from the surface rig's lines
# "monitor NAME X Y W H LEFT RIGHT": the middle of each block's half, away from its edges.
rig_block_points() {
    local name x y w h left right
    while read -r _ name x y w h left right; do
        echo "$((x + w / 4)) $((y + h / 2)) $left"
        echo "$((x + 3 * w / 4)) $((y + h / 2)) $right"
    done
}

# Takes screenshots with SCREENSHOT_FUNCTION until the points match, for at most LIMIT seconds: the
# desktop loads a new image in its own time. rig_wait_for_screen LIMIT SCREENSHOT_FUNCTION FILE POINT…
rig_wait_for_screen() {
    local limit=$1 shoot=$2 file=$3
    shift 3
    local deadline=$((SECONDS + limit))
    while true; do
        if "$shoot" "$file" && rig_expect "$file" "$@" 2>/dev/null; then
            return 0
        fi
        if ((SECONDS >= deadline)); then
            echo "the screen did not show the expected colours within ${limit} s:" >&2
            rig_expect "$file" "$@"
            return 1
        fi
        sleep 0.5
    done
}
