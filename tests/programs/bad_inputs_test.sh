#!/usr/bin/env bash
# Bad inputs a new user may leave behind, each run through the real program on a fresh copy of the
# application folder. A failed mode exits 1 with exactly one line on stderr, the same text as the last
# report in Orbiclock.log, the old page unchanged and nothing written but what the row allows.
# Inputs the program takes (odd settings files, a decimal-comma locale) end well and write what they should.
# Usage: bad_inputs_test.sh <built application folder>
set -uo pipefail
built=$1
work=$(mktemp -d /tmp/orbiclock-bad.XXXXXX)
lock_pid=
cleanup() {
  [ -n "$lock_pid" ] && kill "$lock_pid" 2>/dev/null
  chmod -R u+rwX "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

app="$work/app"
fresh_app() {
  chmod -R u+rwX "$work" 2>/dev/null
  rm -rf "$app" "$work/config" "$work/runtime"
  mkdir -p "$app" "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  cp -r "$built/." "$app/"
  rm -f "$app/Orbiclock.html" "$app/Orbiclock.wallpaper" "$app/riseset.txt" "$app/Orbiclock.ini" "$app/Orbiclock.log" \
    "$app/opt/"*_background_dots.gif "$app/opt/"*_background_solid.gif
  printf 'old page\n' >"$app/Orbiclock.html"
}

# Every file and folder of the application folder with its checksum, one per line ending in its path.
snapshot() {
  (cd "$app" && { find . -type f -exec sha256sum {} +; find . -type d -printf 'folder %p\n'; } | sort -k2)
}

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM LC_ALL LC_NUMERIC LANG
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" ORBICLOCK_SCREEN=1920x1080 HOME="$work"

# Runs the program as an unprivileged user when the tests run as root, so that permissions count.
as_user=()
unprivileged() {
  if [ "$(id -u)" -eq 0 ]; then
    chmod a+rwx "$work" "$work/runtime"
    chmod -R a+rwX "$app"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
}

# expect_failure NAME MODE STDERR-PATTERN [ALLOWED-CHANGE-GLOB...]
# Runs MODE on the prepared folder and checks the failure contract; the log and the two lock files
# (of updates and of the log) always may change.
expect_failure() {
  local name=$1 mode=$2 pattern=$3
  shift 3
  local allowed=("./Orbiclock.log" "./.Orbiclock.lock" "./.Orbiclock.log.lock" "$@")
  checks=$((checks + 1))
  local before after rc
  before=$(snapshot)
  "${as_user[@]}" "$app/Orbiclock" "$mode" 2>"$work/err"
  rc=$?
  as_user=()
  after=$(snapshot)
  [ $rc -eq 1 ] || fail "$name: exit status $rc, expected 1"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name: stderr is not one line: $(cat -A "$work/err")"
  local line
  line=$(head -n 1 "$work/err")
  [[ "$line" =~ $pattern ]] || fail "$name: stderr was: $line"
  [[ "$line" == Orbiclock:\ * ]] || fail "$name: stderr does not start with the program's name: $line"
  local logged
  logged=$(grep -a '^Message: ' "$app/Orbiclock.log" 2>/dev/null | tail -n 1 | tr -d '\r')
  [ "Message: ${line#Orbiclock: }" = "$logged" ] || fail "$name: the log's last report is \"$logged\", stderr \"$line\""
  grep -a -q "^Time: " "$app/Orbiclock.log" 2>/dev/null || fail "$name: the report has no time"
  if [ -f "$app/Orbiclock.html" ] && [ "$(cat "$app/Orbiclock.html")" != "old page" ]; then
    local page_may_change=0 g
    for g in "${allowed[@]}"; do [[ "./Orbiclock.html" == $g ]] && page_may_change=1; done
    [ $page_may_change -eq 1 ] || fail "$name: the old page was replaced"
  fi
  # Nothing else written: every changed, new or removed path is one the row allows.
  local changed path ok g
  changed=$(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | awk '{print $NF}' | sort -u)
  for path in $changed; do
    ok=0
    for g in "${allowed[@]}"; do [[ "$path" == $g ]] && ok=1; done
    [ $ok -eq 1 ] || fail "$name: $path was written"
  done
}

db="$app/data/UserLocations.db"
closed='Orbiclock: Cannot perform this operation on a closed dataset: '
# What the location step may leave: the sun table is written before the places are read.
at_places=("./riseset.txt")

# ---- The place table ------------------------------------------------------------------------------
fresh_app
rm "$db"
expect_failure "database missing" -autoupdate "^${closed}.*/app/data/UserLocations\.db: no such file$" "${at_places[@]}"
[ "$(grep -a -c '^Message: The location table cannot be opened: .*/data/UserLocations.db: no such file' "$app/Orbiclock.log")" -eq 1 ] \
  || fail "database missing: the start-up report does not name the file and the cause"

fresh_app
rm -r "$app/data"
expect_failure "data folder missing" -autoupdate "^${closed}.*/app/data/UserLocations\.db: no such file$" "${at_places[@]}"

fresh_app
printf 'these are not the places you are looking for, nor any database\n' >"$db"
expect_failure "not a database" -autoupdate "^${closed}.*/UserLocations\.db: not a database$" "${at_places[@]}"

fresh_app
rm "$db" && mkdir "$db"
expect_failure "database is a folder" -autoupdate "^${closed}.*/UserLocations\.db: a folder, not a database file$" \
  "${at_places[@]}"

fresh_app
sqlite3 "$db" 'DROP TABLE UserLocations'
expect_failure "no place table" -firstrun "^${closed}.*/UserLocations\.db: no such table: UserLocations$"

fresh_app
head -c 3000 "$built/data/UserLocations.db" >"$db" # the header of a database whose pages are gone
expect_failure "truncated database" -autoupdate "^${closed}.*/UserLocations\.db: (the database is damaged|not a database)$" \
  "${at_places[@]}"

fresh_app
unprivileged
chmod 000 "$db"
expect_failure "unreadable database" -autoupdate "^${closed}.*/UserLocations\.db: permission denied$" "${at_places[@]}"

# A database the user may read but not write: -firstrun cannot store the zone, and the file is kept.
fresh_app
unprivileged
chmod 444 "$db"
before_db=$(sha256sum <"$db")
expect_failure "read-only database" -firstrun \
  "^Orbiclock: The place cannot be saved: .*/UserLocations\.db: (attempt to write a readonly database|permission denied)$"
[ "$(sha256sum <"$db")" = "$before_db" ] || fail "read-only database: the database changed"

# Another program holds the database: a second sqlite3 keeps an exclusive transaction open meanwhile.
fresh_app
before_db=$(sha256sum <"$db")
mkfifo "$work/lock.sql"
sqlite3 "$db" <"$work/lock.sql" >/dev/null 2>&1 &
lock_pid=$!
exec 3>"$work/lock.sql"
echo "BEGIN EXCLUSIVE; SELECT 1;" >&3
for _ in $(seq 100); do
  sqlite3 "$db" 'SELECT 1 FROM UserLocations LIMIT 1' >/dev/null 2>&1 || break
  sleep 0.1
done
if sqlite3 "$db" 'SELECT 1 FROM UserLocations LIMIT 1' >/dev/null 2>&1; then
  fail "locked database: the second sqlite3 did not take the lock"
else
  expect_failure "locked database" -autoupdate "^${closed}.*/UserLocations\.db: locked by another program$" \
    "${at_places[@]}"
fi
echo "ROLLBACK;" >&3
exec 3>&-
wait "$lock_pid"
lock_pid=
[ "$(sha256sum <"$db")" = "$before_db" ] || fail "locked database: the database changed"

# ---- The page template and the output files ---------------------------------------------------------
fresh_app
: >"$app/Orbiclock_TEMPLATE.html"
expect_failure "empty template" -autoupdate '^Orbiclock: The page template ".*/Orbiclock_TEMPLATE\.html" is empty$'

fresh_app
printf '  \r\n\t\n\n   ' >"$app/Orbiclock_TEMPLATE.html"
expect_failure "blank template" -autoupdate '^Orbiclock: The page template ".*/Orbiclock_TEMPLATE\.html" is empty$'

fresh_app
rm "$app/Orbiclock_TEMPLATE.html"
expect_failure "missing template" -autoupdate '^Orbiclock: Cannot open file ".*/Orbiclock_TEMPLATE\.html"\. No such file or directory$'

fresh_app
mkdir "$app/Orbiclock_TEMPLATE.html.d" && rm "$app/Orbiclock_TEMPLATE.html" && mv "$app/Orbiclock_TEMPLATE.html.d" "$app/Orbiclock_TEMPLATE.html"
expect_failure "template is a folder" -autoupdate '^Orbiclock: Cannot open file ".*/Orbiclock_TEMPLATE\.html"\. Is a directory$'

fresh_app
rm "$app/Orbiclock.html" && mkdir "$app/Orbiclock.html"
expect_failure "page is a folder" -autoupdate '^Orbiclock: Cannot create file ".*/Orbiclock\.html"\. .*$' "${at_places[@]}"
[ -d "$app/Orbiclock.html" ] && [ -z "$(ls -A "$app/Orbiclock.html")" ] || fail "page is a folder: the folder changed"

fresh_app
mkdir "$app/riseset.txt"
expect_failure "sun table is a folder" -autoupdate '^Orbiclock: Cannot create file ".*/riseset\.txt"\. .*$'

# An overlay's place taken by a folder: the page is already saved at that step (and may be new); the
# wallpaper is not installed, so the desktop state is not written.
fresh_app
mkdir "$app/opt/1600_background_dots.gif"
expect_failure "overlay is a folder" -autoupdate '^Orbiclock: Cannot create file ".*/opt/1600_background_dots\.gif"\. Is a directory$' \
  "${at_places[@]}" "./Orbiclock.html" "./Orbiclock.wallpaper" "./opt/1600_background_solid.gif"
[ -z "$(ls -A "$work/config")" ] || fail "overlay is a folder: the desktop state was written"

# ---- The desktop state folder -------------------------------------------------------------------------
fresh_app
rm -r "$work/config" && printf 'not a folder\n' >"$work/config"
expect_failure "config home is a file" -remove \
  "^Orbiclock: .*The desktop state folder \"$work/config/orbiclock\" cannot be created: \"$work/config\" is not a folder$"
[ "$(cat "$work/config")" = "not a folder" ] || fail "config home is a file: the file changed"

fresh_app
chmod 555 "$work/config"
unprivileged
expect_failure "read-only config home" -remove \
  "^Orbiclock: .*The desktop state folder \"$work/config/orbiclock\" cannot be created: permission denied$"
[ -z "$(ls -A "$work/config")" ] || fail "read-only config home: something was written into it"

fresh_app
mkdir -p "$work/config/orbiclock" && chmod 555 "$work/config/orbiclock"
unprivileged
expect_failure "read-only state folder" -remove \
  "^Orbiclock: .*The desktop state folder \"$work/config/orbiclock\" is not writable: permission denied$"

# ---- Settings files the program takes ---------------------------------------------------------------
# expect_settings NAME CONTENT: an unrecognised argument reads and rewrites the settings; one [Settings]
# section comes back with a whole number, every other line kept.
expect_settings() {
  local name=$1 content=$2 expected_count=$3
  checks=$((checks + 1))
  fresh_app
  printf '%b' "$content" >"$app/Orbiclock.ini"
  "$app/Orbiclock" settings-only 2>"$work/err"
  local rc=$?
  [ $rc -eq 0 ] || fail "$name: exit status $rc: $(cat "$work/err")"
  [ -s "$work/err" ] && fail "$name: wrote to stderr: $(cat "$work/err")"
  local text
  text=$(tr '\r' '\n' <"$app/Orbiclock.ini")
  [ "$(grep -c -i -E $'^(\xef\xbb\xbf)?\\[Settings\\]' <<<"$text")" -eq 1 ] || fail "$name: not one [Settings] section: $(cat -A "$app/Orbiclock.ini")"
  grep -q "^MaxNumLocs=$expected_count\$" <<<"$text" || fail "$name: MaxNumLocs is not $expected_count: $(cat -A "$app/Orbiclock.ini")"
  grep -q '^Key=kept$' <<<"$text" || fail "$name: the other section's line is gone: $(cat -A "$app/Orbiclock.ini")"
  [ "$(grep -c '^MaxNumLocs=' <<<"$text")" -eq 1 ] || fail "$name: MaxNumLocs twice"
  [ -e "$app/riseset.txt" ] && fail "$name: a sun table was written"
  [ "$(cat "$app/Orbiclock.html")" = "old page" ] || fail "$name: the page changed"
}
expect_settings "byte-order mark" '\xEF\xBB\xBF[Settings]\r\nMaxNumLocs=12\r\n[Other]\r\nKey=kept\r\n' 12
[ "$(head -c 3 "$app/Orbiclock.ini" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] || fail "byte-order mark: the mark was dropped"
expect_settings "carriage returns only" '[Settings]\rMaxNumLocs=12\r[Other]\rKey=kept\r' 12
expect_settings "junk value" '[Settings]\r\nMaxNumLocs=lots\r\n[Other]\r\nKey=kept\r\n' 55
expect_settings "huge value" '[Other]\nKey=kept\n[Settings]\nMaxNumLocs=99999999999999999999\n' 55

# ---- A decimal comma --------------------------------------------------------------------------------
# Both programs write the sun table with the locale's separator; the page's script numbers keep the point.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  fail "de_DE.UTF-8 is not installed: run scripts/install-deps"
else
  checks=$((checks + 1))
  fresh_app
  "$app/Orbiclock" -autoupdate 2>"$work/err" || fail "C locale: -autoupdate failed: $(cat "$work/err")"
  cp "$app/Orbiclock.html" "$work/page.C"
  grep -q '^0133  5\.0000000 ' "$app/riseset.txt" || fail "C locale: the sun table has no decimal point"
  # The settings program takes the user's locale through its toolkit and writes through the same code;
  # only Orbiclock runs the command-line modes.
  for program in Orbiclock; do
    fresh_app
    LC_ALL=de_DE.UTF-8 "$app/Orbiclock" -autoupdate 2>"$work/err" || fail "comma, $program: failed: $(cat "$work/err")"
    [ "$(wc -l <"$app/riseset.txt")" -eq 1049 ] || fail "comma, $program: the sun table is not 1049 lines"
    grep -q '^0133  5,0000000  4,0000000 -4,0000000 -5,0000000' "$app/riseset.txt" \
      || fail "comma, $program: first line is $(head -n 1 "$app/riseset.txt")"
    grep -q '\.' "$app/riseset.txt" && fail "comma, $program: a decimal point in the sun table"
    grep -q '^MaxNumLocs=[0-9]*.$' "$app/Orbiclock.ini" || fail "comma, $program: settings: $(cat -A "$app/Orbiclock.ini")"
  done
  # The same page numbers as under the C locale: the numbers between digits are no more or fewer.
  fresh_app
  LC_ALL=de_DE.UTF-8 "$app/Orbiclock" -autoupdate 2>"$work/err"
  [ "$(grep -o '[0-9],[0-9]' "$app/Orbiclock.html" | wc -l)" -eq "$(grep -o '[0-9],[0-9]' "$work/page.C" | wc -l)" ] \
    || fail "comma: the page's numbers changed with the locale"
  [ "$(grep -o '[0-9]\.[0-9]' "$app/Orbiclock.html" | wc -l)" -eq "$(grep -o '[0-9]\.[0-9]' "$work/page.C" | wc -l)" ] \
    || fail "comma: the page's decimal points changed with the locale"
  # A failure under the locale: one line, and the log's report, as in the C locale.
  fresh_app
  : >"$app/Orbiclock_TEMPLATE.html"
  export LC_ALL=de_DE.UTF-8
  expect_failure "empty template, comma" -autoupdate '^Orbiclock: The page template ".*" is empty$'
  unset LC_ALL
fi

echo "$checks bad-input rows checked"
if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all bad-input checks passed"
