#!/bin/bash
# Left alone across the night summer time begins, the wallpaper follows by itself: the program runs
# under faketime (the wall clock moved to a few seconds before midnight of 2026-03-29 in London, where
# the shipped current place is and where its stored rules switch to summer time at that midnight) on
# Xvfb with openbox; nobody touches anything, and within a minute after midnight the page
# (`var hoursToGmt`) and the wallpaper model carry the new offset, rebuilt by the desktop process.
#   summer_time_rebuild_test.sh APP_FOLDER
set -u
app_source=$(cd "${1:?usage: summer_time_rebuild_test.sh APP_FOLDER}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../rigs" && pwd)
command -v faketime >/dev/null || { echo "faketime is missing (scripts/install-deps installs it)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orbiclock-summer-XXXXXX")
cp -a "$app_source" "$work/app"
rm -f "$work/app/Orbiclock.html" "$work/app/Orbiclock.wallpaper"
app="$work/app"
cleanup() {
    pkill -KILL -f "^$app/orbiclock-desktop" 2>/dev/null
    bash "$here/x11-session.sh" stop "$work/x11"
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

bash "$here/x11-session.sh" start openbox "$work/x11" 1280x1024 >/dev/null || exit 1
eval "$(bash "$here/x11-session.sh" env "$work/x11")"
export TZ=Europe/London

# Every process of the run (the program, the desktop process it starts, the update that one runs) sees
# the same moved clock: an offset from the real one, not a fixed start.
midnight=$(date -u -d "2026-03-29 00:00:00" +%s)
offset=$((midnight - 25 - $(date +%s)))
if ((offset >= 0)); then FAKETIME="+${offset}s"; else FAKETIME="${offset}s"; fi
run_faked() { faketime -f "$FAKETIME" "$@"; }

run_faked "$app/Orbiclock" -autoupdate >"$work/autoupdate.log" 2>&1 || { cat "$work/autoupdate.log" >&2; fail "-autoupdate"; }
grep -q "var hoursToGmt = +0;" "$app/Orbiclock.html" || fail "before midnight the page is not on GMT: $(grep hoursToGmt "$app/Orbiclock.html")"
grep -q "^built	0	2026-03-28$" "$app/Orbiclock.wallpaper" || fail "the model was not built for 2026-03-28 on GMT"
pgrep -f "^$app/orbiclock-desktop" >/dev/null || fail "no desktop process runs"

# Midnight comes 25 seconds later; the desktop process wakes at the minute and runs the update.
deadline=$((SECONDS + 100))
until grep -q "var hoursToGmt = -1;" "$app/Orbiclock.html" 2>/dev/null; do
    ((SECONDS < deadline)) || break
    sleep 1
done
grep -q "var hoursToGmt = -1;" "$app/Orbiclock.html" || fail "a minute after midnight the page still says $(grep hoursToGmt "$app/Orbiclock.html")"
grep -q "^built	60	2026-03-29$" "$app/Orbiclock.wallpaper" || fail "the model does not carry summer time: $(grep '^built' "$app/Orbiclock.wallpaper")"
log=$(find "$XDG_RUNTIME_DIR" -name 'orbiclock-desktop-*.log' | head -1)
grep -q "updating the wallpaper: the date changed to 2026-03-29" "$log" 2>/dev/null ||
    fail "the desktop process did not say why it updated: $(cat "$log" 2>/dev/null)"

if ((failures)); then
    echo "--- desktop process log" >&2
    cat "$log" >&2 2>/dev/null
    exit 1
fi
echo "summer time followed by itself: the page and the model moved to +01:00 after midnight"
