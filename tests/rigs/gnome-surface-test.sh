#!/bin/bash
# The GNOME surface on a headless GNOME Shell: shows two pictures in turn, then the plain colour, and
# checks the screen each time; the user's settings are saved once and replay; two monitors of
# different sizes each show their own part of the spanned image.
# Usage: gnome-surface-test.sh SURFACE_RIG_PROGRAM
set -u
rig=$1
here=$(dirname "$0")
. "$here/gnome-session.sh"
. "$here/rig-checks.sh"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

gnome_rig_start 1920x1080 || exit 1
images="$GNOME_RIG_DIR/images"
saved="$GNOME_RIG_DIR/home/.config/orbiclock/gnome-background.saved"
mkdir -p "$images"
shot="$GNOME_RIG_DIR/shot.png"
gsettings_get() { gnome_rig_run gsettings get org.gnome.desktop.background "$1"; }

# The user's own choice before Orbiclock, to find again in the saved settings.
gnome_rig_run gsettings set org.gnome.desktop.background picture-options 'centered'
user_uri=$(gsettings_get picture-uri)

echo "== first picture"
gnome_rig_run "$rig" gnome "$images" "$saved" show 1 >"$GNOME_RIG_DIR/show1" || fail "show 1"
mapfile -t points < <(rig_block_points <"$GNOME_RIG_DIR/show1")
((${#points[@]} >= 2)) || fail "the rig program named no monitor"
rig_wait_for_screen 30 gnome_rig_screenshot "$shot" "${points[@]}" || fail "the first picture is not on the screen"
[[ $(gsettings_get picture-options) == "'spanned'" ]] || fail "picture-options is $(gsettings_get picture-options)"
uri1=$(gsettings_get picture-uri)
[[ $(gsettings_get picture-uri-dark) == "$uri1" ]] || fail "picture-uri-dark differs from picture-uri"
first_files=$(ls "$images")
[[ $(wc -w <<<"$first_files") == 1 ]] || fail "the image folder holds: $first_files"

grep -qF "picture-options ''\\''centered'\\'''" "$saved" || { fail "the saved settings miss the user's picture-options"; cat "$saved" >&2; }
grep -qF "$user_uri" <(sed "s/'\\\\''/'/g" "$saved") || fail "the saved settings miss the user's picture-uri $user_uri"
saved_before=$(cat "$saved")

echo "== second picture"
gnome_rig_run "$rig" gnome "$images" "$saved" show 2 >"$GNOME_RIG_DIR/show2" || fail "show 2"
mapfile -t points2 < <(rig_block_points <"$GNOME_RIG_DIR/show2")
((${#points2[@]} >= 2)) || fail "the rig program named no monitor"
rig_wait_for_screen 30 gnome_rig_screenshot "$shot" "${points2[@]}" || fail "the screen did not change to the second picture"
uri2=$(gsettings_get picture-uri)
[[ $uri2 != "$uri1" ]] || fail "the second picture has the first one's file name $uri1"
second_files=$(ls "$images")
[[ $(wc -w <<<"$second_files") == 1 && $second_files != "$first_files" ]] ||
    fail "after the switch the image folder holds: $second_files (before: $first_files)"
[[ $(cat "$saved") == "$saved_before" ]] || fail "the saved settings were written again"

echo "== plain colour"
gnome_rig_run "$rig" gnome "$images" "$saved" clear 141B5A || fail "clear"
rig_wait_for_screen 30 gnome_rig_screenshot "$shot" "960 540 141B5A" "20 540 141B5A" "1900 1000 141B5A" || fail "the plain colour is not on the screen"
[[ -z $(ls "$images") ]] || fail "clear left images: $(ls "$images")"
[[ $(gsettings_get picture-uri) == "''" ]] || fail "picture-uri after clear is $(gsettings_get picture-uri)"

echo "== the saved settings put the user's back"
gnome_rig_run sh "$saved" || fail "replaying $saved"
[[ $(gsettings_get picture-options) == "'centered'" ]] || fail "picture-options after the replay: $(gsettings_get picture-options)"
[[ $(gsettings_get picture-uri) == "$user_uri" ]] || fail "picture-uri after the replay: $(gsettings_get picture-uri)"
gnome_rig_stop

echo "== two monitors of different sizes"
gnome_rig_start 1600x900 1024x768 || exit 1
images="$GNOME_RIG_DIR/images"
mkdir -p "$images"
shot="$GNOME_RIG_DIR/shot.png"
gnome_rig_run "$rig" gnome "$images" "$GNOME_RIG_DIR/saved" show 3 >"$GNOME_RIG_DIR/show3" || fail "show on two monitors"
cat "$GNOME_RIG_DIR/show3"
[[ $(wc -l <"$GNOME_RIG_DIR/show3") == 2 ]] || fail "the session has not two monitors"
mapfile -t points3 < <(rig_block_points <"$GNOME_RIG_DIR/show3")
((${#points3[@]} >= 2)) || fail "the rig program named no monitor"
rig_wait_for_screen 30 gnome_rig_screenshot "$shot" "${points3[@]}" || fail "the monitors do not show their parts"
identify "$shot" >&2
gnome_rig_stop

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all GNOME surface checks passed"
