#!/usr/bin/env bash
# Updates of one application folder started at the same moment: each waits for the one before, all
# succeed, and the page, the sun table and both overlays are whole afterwards, with no temporary left.
# Failing runs started together each leave their report in Orbiclock.log.
# Usage: concurrent_updates_test.sh <built application folder>
set -uo pipefail
built=$1
work=$(mktemp -d /tmp/orbiclock-concurrent.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

fresh_app() {
  rm -rf "$work/app" "$work/config"
  mkdir -p "$work/app" "$work/config"
  cp -r "$built/." "$work/app/"
  # Only what the build ships: drop what earlier runs of the built program wrote.
  rm -f "$work/app/Orbiclock.html" "$work/app/Orbiclock.wallpaper" "$work/app/riseset.txt" "$work/app/Orbiclock.ini" "$work/app/Orbiclock.log" \
        "$work/app/opt/"*_background_dots.gif "$work/app/opt/"*_background_solid.gif
  find "$work/app" -name '.*.tmp' -delete
  listing >"$work/fresh.list"
}
listing() { (cd "$work/app" && find . -type f | sort); }
# Files the runs left besides their outputs, settings, log and lock files: temporaries of any naming.
temporaries() {
  listing | comm -13 "$work/fresh.list" - | grep -vxF -e ./Orbiclock.html -e ./Orbiclock.wallpaper -e ./riseset.txt -e ./Orbiclock.ini \
    -e ./opt/1600_background_dots.gif -e ./opt/1600_background_solid.gif -e ./Orbiclock.log -e ./.Orbiclock.lock \
    -e ./.Orbiclock.log.lock
}

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" ORBICLOCK_SCREEN=1920x1080
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

outputs=(Orbiclock.html riseset.txt opt/1600_background_dots.gif opt/1600_background_solid.gif)

# Starts `count` runs of `Orbiclock -autoupdate` that wait behind one gate and go together once all of
# them are waiting; leaves each run's exit code in rc.N.
run_together() {
  local count=$1 i
  rm -f "$work"/rc.* "$work"/ready.* "$work"/err.*
  exec 9>"$work/gate"
  flock -x 9
  for ((i = 0; i < count; i++)); do
    (
      exec 9>&- # the gate's lock belongs to the test alone: a copy here would keep it held
      touch "$work/ready.$i"
      flock -s "$work/gate" true
      "$work/app/Orbiclock" -autoupdate >/dev/null 2>"$work/err.$i"
      echo $? >"$work/rc.$i"
    ) &
  done
  until [ "$(find "$work" -maxdepth 1 -name 'ready.*' | wc -l)" -eq "$count" ]; do sleep 0.05; done
  sleep 0.2 # let the last ones reach the gate
  exec 9>&-
  wait
}

# Exit codes as "code:count" pairs, e.g. "0:40".
exit_codes() { cat "$work"/rc.* | sort | uniq -c | awk '{printf "%s%s:%s", sep, $2, $1; sep=" "}'; }


# The outputs of one run alone, to compare with.
fresh_app
"$work/app/Orbiclock" -autoupdate 2>"$work/err" || fail "a single run exited $?: $(cat "$work/err")"
mkdir -p "$work/reference/opt"
for f in "${outputs[@]}"; do
  [ -s "$work/app/$f" ] || fail "a single run wrote no $f"
  cp "$work/app/$f" "$work/reference/$f"
done

for count in 4 40; do
  fresh_app
  run_together "$count"
  [ "$(exit_codes)" = "0:$count" ] || fail "$count runs together: exit codes $(exit_codes): $(cat "$work"/err.* | sort -u | head -5)"
  for f in "${outputs[@]}"; do
    cmp -s "$work/app/$f" "$work/reference/$f" || fail "$count runs together: $f differs from a single run's"
  done
  tail -c 9 "$work/app/Orbiclock.html" | grep -q '</html>' || fail "$count runs together: the page does not end with </html>"
  [ "$(wc -l <"$work/app/riseset.txt")" -eq 1049 ] || fail "$count runs together: riseset.txt does not have 1049 lines"
  for gif in "$work/app/opt/1600_background_dots.gif" "$work/app/opt/1600_background_solid.gif"; do
    [ "$(tail -c 1 "$gif" | od -An -tx1 | tr -d ' ')" = "3b" ] || fail "$count runs together: $gif lacks the GIF trailer"
    identify "$gif" >/dev/null 2>&1 || fail "$count runs together: $gif does not decode"
  done
  left=$(temporaries)
  [ -z "$left" ] || fail "$count runs together left temporaries: $left"
  [ -e "$work/app/Orbiclock.log" ] && fail "$count runs together wrote error reports: $(grep -m3 '^Message' "$work/app/Orbiclock.log")"
done

# An update waits while another holds the folder's lock, then runs. (Waiting is what is checked: an
# update left to run would be done well within the pause.)
fresh_app
exec 8>"$work/app/.Orbiclock.lock"
flock -x 8
"$work/app/Orbiclock" -autoupdate 8>&- 2>"$work/err" &
waiting=$!
sleep 1
[ -e "$work/app/Orbiclock.html" ] && fail "an update ran while the folder was locked"
exec 8>&-
wait "$waiting" || fail "the waiting update exited $?: $(cat "$work/err")"
cmp -s "$work/app/Orbiclock.html" "$work/reference/Orbiclock.html" || fail "the waiting update wrote no page"

# Forty failing runs together: each exits 1 and each report reaches the log, whole.
fresh_app
rm "$work/app/Orbiclock_TEMPLATE.html"
run_together 40
[ "$(exit_codes)" = "1:40" ] || fail "40 failing runs: exit codes $(exit_codes)"
log="$work/app/Orbiclock.log"
[ "$(grep -c '^==== Orbiclock error report ====' "$log")" -eq 40 ] \
  || fail "40 failing runs: $(grep -c '^==== Orbiclock error report ====' "$log") reports in the log, expected 40"
[ "$(grep -c '^Message: Cannot open file ".*Orbiclock_TEMPLATE.html"' "$log")" -eq 40 ] \
  || fail "40 failing runs: not every report names the missing template"
[ "$(grep -c '^Reported from:' "$log")" -eq 40 ] || fail "40 failing runs: a report is torn"
[ "$(stat -c %s "$log")" -le 100000 ] || fail "40 failing runs: the log is over its size limit"
left=$(temporaries)
[ -z "$left" ] || fail "40 failing runs left temporaries: $left"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all concurrent update checks passed"
