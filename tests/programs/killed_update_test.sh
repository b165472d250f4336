#!/usr/bin/env bash
# Updates killed at points spread over a whole run: every output is the old file or the whole new one,
# never a mix, and the next update succeeds and clears what the killed ones left behind.
# Usage: killed_update_test.sh <built application folder>
set -uo pipefail
built=$1
work=$(mktemp -d /tmp/orbiclock-killed.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Runs one update of the application folder for `screen` and keeps its outputs in reference.<screen>.
update_for() {
  local screen=$1
  ORBICLOCK_SCREEN=$screen "$work/app/Orbiclock" -autoupdate 2>"$work/err" || fail "the update for $screen exited $?: $(cat "$work/err")"
  mkdir -p "$work/reference.$screen/opt"
  cp "$work/app/Orbiclock.html" "$work/app/riseset.txt" "$work/reference.$screen/"
  cp "$work/app/opt/"*_background_*.gif "$work/reference.$screen/opt/"
}

mkdir -p "$work/app"
cp -r "$built/." "$work/app/"
rm -f "$work/app/Orbiclock.html" "$work/app/Orbiclock.wallpaper" "$work/app/riseset.txt" "$work/app/Orbiclock.ini" "$work/app/Orbiclock.log" \
      "$work/app/opt/"*_background_*.gif
find "$work/app" -name '.*.tmp' -delete
(cd "$work/app" && find . -type f | sort) >"$work/fresh.list"

# Two screens give two different pages and two pairs of overlays; the runs that are killed build the
# second over the first, so each of their outputs must be the first screen's or the second's, whole.
old=1920x1080 new=1280x1024
update_for "$new"
# How long a whole run takes here, to spread the kills over it.
start=$(date +%s%N)
update_for "$old"
run_ms=$((($(date +%s%N) - start) / 1000000))
[ "$run_ms" -gt 0 ] || run_ms=1

matches_a_reference() {
  local file=$1 name=$2
  cmp -s "$file" "$work/reference.$old/$name" || cmp -s "$file" "$work/reference.$new/$name"
}

check_outputs() {
  local when=$1 f name
  for f in "$work/app/Orbiclock.html" "$work/app/riseset.txt" "$work/app/opt/"*_background_*.gif; do
    name=${f#"$work/app/"}
    matches_a_reference "$f" "$name" || fail "$when: $name is neither the old nor the new file"
  done
}

kills=20
left_behind=0
for ((i = 0; i < kills; i++)); do
  # Kill points from the start of the run to past its end (a run under way may be slower than the
  # timed one), a little apart each time.
  delay_ms=$((i * run_ms * 3 / (2 * kills) + RANDOM % 10))
  ORBICLOCK_SCREEN=$new "$work/app/Orbiclock" -autoupdate 2>/dev/null &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  check_outputs "killed after ${delay_ms} ms"
  if find "$work/app" -name '.*.tmp' | grep -q .; then
    left_behind=$((left_behind + 1))
  fi
done
echo "$left_behind of $kills killed runs left a temporary behind (run time ${run_ms} ms)"

# The next run finishes the job and clears what the killed runs left: also a leftover planted for a
# writer known dead, while the temporary of a writer still running stays.
true & dead=$!
wait "$dead"
sleep 600 & live=$!
planted_dead=("$work/app/.Orbiclock.html.$dead.0123456789ab.tmp" "$work/app/opt/.1280_background_dots.gif.$dead.0123456789ab.tmp")
planted_live="$work/app/.riseset.txt.$live.0123456789ab.tmp"
for f in "${planted_dead[@]}" "$planted_live"; do echo partial >"$f"; done
ORBICLOCK_SCREEN=$new "$work/app/Orbiclock" -autoupdate 2>"$work/err" || fail "the run after the kills exited $?: $(cat "$work/err")"
check_outputs "after the next run"
for f in "${planted_dead[@]}"; do [ -e "$f" ] && fail "the leftover of a dead writer stayed: $f"; done
[ -e "$planted_live" ] || fail "the temporary of a running writer was removed"
kill "$live"
wait "$live" 2>/dev/null
rm -f "$planted_live"
cmp -s "$work/app/Orbiclock.html" "$work/reference.$new/Orbiclock.html" || fail "the next run did not write the new page"
for gif in "$work/reference.$new/opt/"*.gif; do
  cmp -s "$gif" "$work/app/opt/$(basename "$gif")" || fail "the next run did not write $(basename "$gif")"
done
left=$( (cd "$work/app" && find . -type f | sort) | comm -13 "$work/fresh.list" - \
  | grep -vxF -e ./Orbiclock.html -e ./Orbiclock.wallpaper -e ./riseset.txt -e ./Orbiclock.ini -e ./Orbiclock.log -e ./.Orbiclock.lock -e ./.Orbiclock.log.lock \
  | grep -v '^\./opt/[0-9]*_background_\(dots\|solid\)\.gif$')
[ -z "$left" ] || fail "files left behind after the next run: $left"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all killed-update checks passed"
