#!/bin/bash
# The XFCE surface on a headless xfdesktop: shows two pictures in turn, then the plain colour, and
# checks the screen each time; a window on top stays visible; the user's settings are saved once and
# replay; with two RandR monitors each backdrop gets the picture of the monitor it names.
# Usage: xfce-surface-test.sh SURFACE_RIG_PROGRAM
set -u
rig=$1
here=$(dirname "$0")
. "$here/xfce-session.sh"
. "$here/rig-checks.sh"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
property() { xfce_rig_run xfconf-query -c xfce4-desktop -p "$1"; }

xfce_rig_start 1920x1080 || exit 1
images="$XFCE_RIG_DIR/images"
saved="$XFCE_RIG_DIR/home/.config/orbiclock/xfce-backdrop.saved"
mkdir -p "$images"
shot="$XFCE_RIG_DIR/shot.png"
backdrop=/backdrop/screen0/monitorscreen/workspace0
user_image=$(property $backdrop/last-image) || fail "xfdesktop listed no backdrop of monitor \"screen\""

# A plain window on top of the desktop, in a colour of its own.
xfce_rig_spawn "$XFCE_RIG_DIR/xmessage.log" xmessage -geometry 400x200+100+100 -bg '#FF00FF' -name ontop " "
xfce_rig_wait_for 20 xfce_rig_run xdotool search --onlyvisible --classname ontop || fail "the window did not appear"
window_point="110 150 FF00FF"

echo "== first picture"
xfce_rig_run "$rig" xfce "$images" "$saved" show 1 >"$XFCE_RIG_DIR/show1" || fail "show 1"
mapfile -t points < <(rig_block_points <"$XFCE_RIG_DIR/show1")
((${#points[@]} >= 2)) || fail "the rig program named no monitor"
rig_wait_for_screen 30 xfce_rig_screenshot "$shot" "${points[@]}" "$window_point" ||
    fail "the first picture with the window on top is not on the screen"
[[ $(property $backdrop/image-style) == 5 ]] || fail "image-style is $(property $backdrop/image-style)"
image1=$(property $backdrop/last-image)
[[ $(property /backdrop/screen0/monitorscreen/workspace3/last-image) == "$image1" ]] || fail "workspace 3 has not the picture"
grep -qF -- "$backdrop/last-image -n -t string -s $user_image" "$saved" ||
    { fail "the saved settings miss the user's image $user_image"; cat "$saved" >&2; }
saved_before=$(cat "$saved")

echo "== second picture"
xfce_rig_run "$rig" xfce "$images" "$saved" show 2 >"$XFCE_RIG_DIR/show2" || fail "show 2"
mapfile -t points2 < <(rig_block_points <"$XFCE_RIG_DIR/show2")
((${#points2[@]} >= 2)) || fail "the rig program named no monitor"
rig_wait_for_screen 30 xfce_rig_screenshot "$shot" "${points2[@]}" "$window_point" ||
    fail "the screen did not change to the second picture"
image2=$(property $backdrop/last-image)
[[ $image2 != "$image1" ]] || fail "the second picture has the first one's file name $image1"
[[ $(ls "$images") == "$(basename "$image2")" ]] || fail "after the switch the image folder holds: $(ls "$images")"
[[ $(cat "$saved") == "$saved_before" ]] || fail "the saved settings were written again"

echo "== plain colour"
xfce_rig_run "$rig" xfce "$images" "$saved" clear 141B5A || fail "clear"
rig_wait_for_screen 30 xfce_rig_screenshot "$shot" "960 540 141B5A" "1900 1000 141B5A" "$window_point" ||
    fail "the plain colour is not on the screen"
[[ -z $(ls "$images") ]] || fail "clear left images: $(ls "$images")"

echo "== the saved settings put the user's back"
xfce_rig_run sh "$saved" || fail "replaying $saved"
[[ $(property $backdrop/last-image) == "$user_image" ]] || fail "last-image after the replay: $(property $backdrop/last-image)"
[[ $(property $backdrop/image-style) == 5 ]] || fail "image-style after the replay: $(property $backdrop/image-style)"
xfce_rig_stop

echo "== two RandR monitors of different sizes"
# xfdesktop draws only monitors that have an output, and Xvfb has one ("screen"): it becomes a
# 1280 x 1024 monitor beside a 1920 x 1080 primary one without output. The backdrop of "screen" must
# get its own picture, not the primary's (the one a backdrop of an unknown monitor gets).
XFCE_RIG_OUTPUT_MODE=1280x1024
XFCE_RIG_MONITORS="wide:1920x1080+1280+0"
XFCE_RIG_PRIMARY=wide
xfce_rig_start 3200x1080 || exit 1
images="$XFCE_RIG_DIR/images"
mkdir -p "$images"
shot="$XFCE_RIG_DIR/shot.png"
xfce_rig_run "$rig" xfce "$images" "$XFCE_RIG_DIR/saved" show 3 >"$XFCE_RIG_DIR/show3" || fail "show on two monitors"
cat "$XFCE_RIG_DIR/show3"
[[ $(wc -l <"$XFCE_RIG_DIR/show3") == 2 ]] || fail "the session has not two monitors"
mapfile -t points3 < <(grep '^monitor screen ' "$XFCE_RIG_DIR/show3" | rig_block_points)
((${#points3[@]} == 2)) || fail "the rig program did not name monitor \"screen\""
rig_wait_for_screen 30 xfce_rig_screenshot "$shot" "${points3[@]}" || fail "monitor \"screen\" does not show its own picture"
[[ $(property $backdrop/last-image) == */Orbiclock-wallpaper-screen-?.png ]] ||
    fail "the backdrop of monitor \"screen\" shows $(property $backdrop/last-image)"
[[ $(ls "$images" | wc -l) == 2 ]] || fail "not one image per monitor: $(ls "$images")"
xfce_rig_stop

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all XFCE surface checks passed"
