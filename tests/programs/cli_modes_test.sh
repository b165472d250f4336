#!/usr/bin/env bash
# End-to-end checks of the command-line modes on a fresh copy of the application folder.
# Usage: cli_modes_test.sh <built application folder> <MakeUserLocations tool> [with-qt|without-qt]
# without-qt: a folder built without the toolkit (the sanitizer build). It has neither the settings
# program nor the desktop host: the checks of what only the settings program does are left out, and the
# host is a stand-in that records being started (without a display the program only checks that the
# host is there and never starts it).
set -uo pipefail
built=$1
make_locations=$2
kind=${3:-with-qt}
case $kind in
  with-qt) [ -x "$built/orbiclock-settings" ] || { echo "FAIL: no settings program in $built"; exit 1; } ;;
  without-qt) ;;
  *) echo "usage: $0 <application folder> <MakeUserLocations> [with-qt|without-qt]"; exit 2 ;;
esac
work=$(mktemp -d /tmp/orbiclock-cli.XXXXXX)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

fresh_app() {
  rm -rf "$work/app"
  mkdir -p "$work/app"
  cp -r "$built/." "$work/app/"
  # Only what the build ships: drop what earlier runs of the built program wrote.
  rm -f "$work/app/Orbiclock.html" "$work/app/Orbiclock.wallpaper" "$work/app/riseset.txt" "$work/app/Orbiclock.ini" "$work/app/Orbiclock.log" \
        "$work/app/opt/"*_background_dots.gif "$work/app/opt/"*_background_solid.gif
  if [ "$kind" = without-qt ]; then
    printf '#!/bin/sh\necho started >>"%s/host-started"\nexit 1\n' "$work" >"$work/app/orbiclock-desktop"
    chmod 755 "$work/app/orbiclock-desktop"
  fi
}

# No display (the size comes from ORBICLOCK_SCREEN); the desktop state goes to a fresh folder.
export -n DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM 2>/dev/null
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" ORBICLOCK_SCREEN=1920x1080
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# 1. -autoupdate from / and from a folder without write access writes the page, sun table and overlays.
fresh_app
for cwd in / "$work/readonly"; do
  mkdir -p "$work/readonly"; chmod 555 "$work/readonly"
  rm -f "$work/app/Orbiclock.html"
  (cd "$cwd" && "$work/app/Orbiclock" -autoupdate) 2>"$work/err" || fail "-autoupdate from $cwd exited $?: $(cat "$work/err")"
  [ -s "$work/app/Orbiclock.html" ] || fail "no page after -autoupdate from $cwd"
  [ "$(wc -l <"$work/app/riseset.txt")" -eq 1049 ] || fail "riseset.txt does not have 1049 lines"
  [ -s "$work/app/opt/1600_background_dots.gif" ] && [ -s "$work/app/opt/1600_background_solid.gif" ] \
    || fail "overlays missing after -autoupdate from $cwd"
  grep -q '%%VARO%%Clock0GMTOffset\|<clock_pos></clock_pos>' "$work/app/Orbiclock.html" && fail "placeholders left in the page"
done
grep -q '^MaxNumLocs=55' "$work/app/Orbiclock.ini" || fail "settings not written at close: $(cat "$work/app/Orbiclock.ini")"

# 2. Without the template: exit 1, one line on stderr, the report in the log, the old page kept.
fresh_app
echo "old page" >"$work/app/Orbiclock.html"
rm "$work/app/Orbiclock_TEMPLATE.html"
"$work/app/Orbiclock" -AutoUpdate 2>"$work/err"; rc=$?
[ $rc -eq 1 ] || fail "missing template: exit code $rc, expected 1"
grep -q 'Orbiclock: Cannot open file ".*Orbiclock_TEMPLATE.html"' "$work/err" || fail "missing template: stderr was: $(cat "$work/err")"
grep -q 'Message: Cannot open file' "$work/app/Orbiclock.log" || fail "missing template: no report in Orbiclock.log"
[ "$(cat "$work/app/Orbiclock.html")" = "old page" ] || fail "missing template: old page replaced"
[ -e "$work/app/Orbiclock.ini" ] && fail "a failed mode must not rewrite the settings"

# 3. An unwritable page (the folder is read-only for an unprivileged user) leaves the old page intact.
fresh_app
echo "old page" >"$work/app/Orbiclock.html"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod -R a+rX "$work"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 555 "$work/app"
"${as_user[@]}" env HOME="$work" "$work/app/Orbiclock" -autoupdate 2>"$work/err"; rc=$?
chmod 755 "$work/app"
[ $rc -eq 1 ] || fail "unwritable page: exit code $rc, expected 1"
grep -q 'Cannot create file' "$work/err" || fail "unwritable page: stderr was: $(cat "$work/err")"
[ "$(cat "$work/app/Orbiclock.html")" = "old page" ] || fail "unwritable page: old page changed"

# 4. An unrecognised argument only prepares the place table and closes: settings written, nothing else.
fresh_app
"$work/app/Orbiclock" autoupdate 2>"$work/err"; rc=$?
[ $rc -eq 0 ] || fail "unrecognised argument: exit code $rc: $(cat "$work/err")"
grep -q '^MaxNumLocs=55' "$work/app/Orbiclock.ini" || fail "unrecognised argument: settings not written"
[ -e "$work/app/Orbiclock.html" ] && fail "unrecognised argument built a page"
[ -e "$work/app/riseset.txt" ] && fail "unrecognised argument wrote a sun table"

# 5. Rebuilding the shipped list never replaces the user's database.
fresh_app
before=$(sha256sum <"$work/app/data/UserLocations.db")
"$make_locations" /nonexistent/schema.sql /nonexistent/places.csv "$work/app/data/UserLocations.db" \
  || fail "the list builder failed on an existing database"
[ "$(sha256sum <"$work/app/data/UserLocations.db")" = "$before" ] || fail "the user's database was replaced"

# 6. A missing data folder: reported at start-up, and the update fails at its location step.
fresh_app
rm -rf "$work/app/data"
"$work/app/Orbiclock" -autoupdate 2>"$work/err"; rc=$?
[ $rc -eq 1 ] || fail "missing data folder: exit code $rc"
grep -q 'Cannot perform this operation on a closed dataset' "$work/err" || fail "missing data: stderr was: $(cat "$work/err")"
[ "$(grep -c 'Orbiclock error report' "$work/app/Orbiclock.log")" -eq 2 ] || fail "missing data: expected two reports"
[ "$(wc -l <"$work/app/riseset.txt")" -eq 1049 ] || fail "missing data: the sun table is written before the location step"

# 7. The command-line program loads no user interface toolkit; the settings program is what does.
# (ldd's list goes to a file first: with pipefail, grep -q leaving early would fail the pipe by SIGPIPE.)
ldd "$work/app/Orbiclock" >"$work/ldd" || fail "ldd Orbiclock failed"
grep -q 'libQt6' "$work/ldd" && fail "Orbiclock links the toolkit: $(grep libQt6 "$work/ldd")"
if [ "$kind" = with-qt ]; then
  ldd "$work/app/orbiclock-settings" >"$work/ldd" || fail "ldd orbiclock-settings failed"
  grep -q 'libQt6Widgets' "$work/ldd" || fail "orbiclock-settings does not link Qt Widgets"
fi

# 8. No display and no ORBICLOCK_SCREEN: one line says so and the page is built for 1920 x 1080 (the
#    background centred: 160 px from the left, 60 px above the top), with no toolkit message at all.
fresh_app
env -u ORBICLOCK_SCREEN "$work/app/Orbiclock" -autoupdate 2>"$work/err" || fail "-autoupdate without a display exited $?: $(cat "$work/err")"
[ "$(head -n 1 "$work/err")" = "Orbiclock: no display; building for 1920 x 1080" ] || fail "no display: stderr was: $(cat "$work/err")"
grep -q "^Orbiclock: no display; the wallpaper is saved in .*desktop.ini and shows from the next login on$" "$work/err" \
  || fail "no display: it does not say where the wallpaper waits: $(cat "$work/err")"
grep -q '#bglayer {position:relative; left:160px; top:-60px; width:1600px; height:1200px' "$work/app/Orbiclock.html" \
  || fail "no display: the page is not built for 1920 x 1080"
[ -s "$work/app/opt/1600_background_dots.gif" ] && [ -s "$work/app/opt/1600_background_solid.gif" ] \
  || fail "no display: overlays for the 1920-wide screen missing: $(ls "$work/app/opt")"
# A display that cannot be reached is named in the same one line. (The wallpaper cannot be shown on
# it either, so only the page is looked at.)
fresh_app
env -u ORBICLOCK_SCREEN DISPLAY=:987 "$work/app/Orbiclock" -autoupdate 2>"$work/err"
[ "$(head -n 1 "$work/err")" = 'Orbiclock: no display (Cannot connect to the X server ":987"); building for 1920 x 1080' ] \
  || fail "dead display: stderr was: $(cat "$work/err")"
grep -q '#bglayer {position:relative; left:160px; top:-60px;' "$work/app/Orbiclock.html" \
  || fail "dead display: the page is not built for 1920 x 1080"
# With a display named, the desktop step tries to start the host there (and fails); that start is not
# one the no-display check below is about.
rm -f "$work/host-started"

# 8b. A malformed ORBICLOCK_SCREEN: exit 1, one line naming the variable and its form, the same line in
#     the report file, nothing written.
for value in junk 0x0 1920x x1080 -5x10 99999x1 32768x100 " 1920x1080" "1920x1080 " 1920x1080px screen1920x1080 1920x1080x2; do
  fresh_app
  ORBICLOCK_SCREEN=$value "$work/app/Orbiclock" -autoupdate 2>"$work/err"; rc=$?
  expected="Orbiclock: ORBICLOCK_SCREEN=\"$value\" is not a screen size: use WIDTHxHEIGHT, each 1 to 32767"
  [ $rc -eq 1 ] || fail "ORBICLOCK_SCREEN='$value': exit code $rc, expected 1"
  [ "$(cat "$work/err")" = "$expected" ] || fail "ORBICLOCK_SCREEN='$value': stderr was: $(cat "$work/err")"
  grep -qF "Message: ${expected#Orbiclock: }" "$work/app/Orbiclock.log" 2>/dev/null \
    || fail "ORBICLOCK_SCREEN='$value': no report in Orbiclock.log"
  [ -e "$work/app/Orbiclock.html" ] && fail "ORBICLOCK_SCREEN='$value': a page was written"
  [ -e "$work/app/riseset.txt" ] && fail "ORBICLOCK_SCREEN='$value': a sun table was written"
  [ -e "$work/app/Orbiclock.ini" ] && fail "ORBICLOCK_SCREEN='$value': the settings were written"
done

# 8c. The settings program only opens windows: a mode argument is refused before anything runs.
if [ "$kind" = with-qt ]; then
  fresh_app
  "$work/app/orbiclock-settings" -autoupdate 2>"$work/err"; rc=$?
  [ $rc -eq 1 ] || fail "orbiclock-settings -autoupdate: exit code $rc, expected 1"
  grep -q 'run: Orbiclock -autoupdate' "$work/err" || fail "orbiclock-settings -autoupdate: stderr was: $(cat "$work/err")"
  [ -e "$work/app/Orbiclock.html" ] && fail "orbiclock-settings -autoupdate built a page"
  [ -e "$work/app/riseset.txt" ] && fail "orbiclock-settings -autoupdate wrote a sun table"
fi

# 9. Without the settings program the window cannot open: a clear message and exit 1, nothing written.
fresh_app
rm -f "$work/app/orbiclock-settings"
"$work/app/Orbiclock" 2>"$work/err"; rc=$?
[ $rc -eq 1 ] || fail "missing settings program: exit code $rc, expected 1"
grep -q "Orbiclock: Cannot start .*orbiclock-settings" "$work/err" || fail "missing settings program: stderr was: $(cat "$work/err")"
[ -e "$work/app/Orbiclock.ini" ] && fail "missing settings program: settings written"

[ -e "$work/host-started" ] && fail "the desktop host stand-in was started, without a display"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
if [ "$kind" = with-qt ]; then
  echo "all command-line checks passed"
else
  echo "all command-line checks passed (built without Qt: the settings program's own checks in 7 and 8 left out)"
fi
