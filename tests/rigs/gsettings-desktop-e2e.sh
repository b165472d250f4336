#!/bin/bash
# Cinnamon's or MATE's wallpaper settings end to end, through the real gsettings and the real dconf
# service on a private session bus (their shells need more than a headless machine offers, so nothing
# draws the settings here):
#   gsettings-desktop-e2e.sh cinnamon|mate APP_FOLDER
# On a copy of APP_FOLDER, in a private home on Xvfb with two RandR monitors and XDG_CURRENT_DESKTOP of
# that desktop, it sets a wallpaper of the user's own, runs `Orbiclock -autoupdate` and checks that the
# picture key names one image spanning both monitors, with the options that span it, that the user's
# values were saved, that the next minute names another image, that `-remove` leaves the plain colour
# (20, 27, 90) with no picture and no image of ours and ends the desktop process, and that the saved
# file puts the user's values back.
set -u
desktop=${1:?usage: gsettings-desktop-e2e.sh cinnamon|mate APP_FOLDER}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

case $desktop in
cinnamon) schema=org.cinnamon.desktop.background key=picture-uri session=X-Cinnamon ;;
mate) schema=org.mate.background key=picture-filename session=MATE ;;
*) echo "unknown desktop $desktop" >&2; exit 2 ;;
esac

# The checks, inside the session's bus (dbus-run-session below): the desktop process must reach the
# same dconf service for -remove as for -autoupdate.
if [[ ${2:-} == --inside ]]; then
    app=$3
    failures=0
    fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
    get() { gsettings get "$schema" "$1"; }
    # The file a picture key names: a quoted file URI (Cinnamon) or a quoted plain path (MATE); empty
    # when the value is not of the desktop's form.
    named_file() {
        local value=${1#\'}
        value=${value%\'}
        if [[ $key == picture-uri ]]; then
            [[ $value == file:///* ]] && echo "${value#file://}"
        else
            [[ $value == /* ]] && echo "$value"
        fi
    }
    wait_for_key_change() {
        local before=$1 limit=$2 deadline=$((SECONDS + $2))
        while [[ $(get "$key") == "$before" ]]; do
            ((SECONDS < deadline)) || return 1
            sleep 0.5
        done
    }

    users_own=/usr/share/pixmaps/users-own.png
    [[ $key == picture-uri ]] && users_own=file://$users_own
    gsettings set "$schema" "$key" "$users_own" && gsettings set "$schema" primary-color '#123456' ||
        { echo "gsettings cannot write $schema" >&2; exit 1; }
    user_value=$(get "$key")

    # Not right at the end of a minute: the first picture is to be seen before the next one comes.
    while (($(date +%S | sed 's/^0//') > 45)); do sleep 1; done
    "$app/Orbiclock" -autoupdate >"$app/../autoupdate.log" 2>&1 || { fail "-autoupdate exited with $?"; cat "$app/../autoupdate.log" >&2; }
    wait_for_key_change "$user_value" 30 || fail "$key still names the user's picture"
    first=$(get "$key")
    file=$(named_file "$first")
    [[ $first == *Orbiclock-wallpaper-?.png\' ]] || fail "$key is $first"
    [[ -n $file && -f $file ]] || fail "$key names no file of ours in the desktop's form: $first"
    [[ $(identify -format '%wx%h' "$file" 2>/dev/null) == 3200x1080 ]] ||
        fail "$file is $(identify -format '%wx%h' "$file" 2>&1), not the 3200x1080 of both monitors"
    [[ $(get picture-options) == "'spanned'" ]] || fail "picture-options is $(get picture-options)"
    [[ $(get color-shading-type) == "'solid'" ]] || fail "color-shading-type is $(get color-shading-type)"
    saved="$XDG_CONFIG_HOME/orbiclock/$desktop-background.saved"
    grep -q "users-own.png" "$saved" 2>/dev/null && grep -qF "#123456" "$saved" ||
        fail "the user's values were not saved before the first change"
    [[ -s $XDG_CONFIG_HOME/dconf/user ]] || fail "the private dconf database was not written"

    wait_for_key_change "$first" 75 || fail "$key did not change at the next minute"
    second=$(get "$key")
    [[ $second == *Orbiclock-wallpaper-?.png\' && -f $(named_file "$second") ]] || fail "after the minute $key is $second"
    [[ -n $file && -e $file ]] && fail "the first image $file is still there after the switch"

    "$app/Orbiclock" -remove >"$app/../remove.log" 2>&1 || { fail "-remove exited with $?"; cat "$app/../remove.log" >&2; }
    [[ $(get "$key") == "''" ]] || fail "$key after -remove is $(get "$key")"
    [[ $(get primary-color) == "'#141b5a'" ]] || fail "primary-color after -remove is $(get primary-color)"
    [[ $(get color-shading-type) == "'solid'" ]] || fail "color-shading-type after -remove is $(get color-shading-type)"
    if [[ $desktop == cinnamon ]]; then
        [[ $(get picture-options) == "'none'" ]] || fail "picture-options after -remove is $(get picture-options)"
    fi
    leftover=$(find "$app" -name 'Orbiclock-wallpaper-*.png')
    [[ -z $leftover ]] || fail "-remove left images: $leftover"
    for _ in $(seq 50); do pgrep -f "^$app/orbiclock-desktop" >/dev/null || break; sleep 0.2; done
    pgrep -f "^$app/orbiclock-desktop" >/dev/null && fail "the desktop process still runs after -remove"

    sh "$saved" || fail "replaying $saved"
    [[ $(get "$key") == "$user_value" ]] || fail "$key after the replay is $(get "$key")"
    [[ $(get primary-color) == "'#123456'" ]] || fail "primary-color after the replay is $(get primary-color)"
    ((failures == 0)) || exit 1
    echo "$desktop wallpaper settings end to end: one spanned image, renewed at the minute, removed, the user's back"
    exit 0
fi

app_source=$(cd "${2:?usage: gsettings-desktop-e2e.sh cinnamon|mate APP_FOLDER}" && pwd)
gsettings list-keys "$schema" >/dev/null 2>&1 || { echo "the schema $schema is not installed" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/orbiclock-$desktop-XXXXXX")
cp -a "$app_source" "$work/app"
app="$work/app"
x11_dir="$work/x11"
# The desktop process leaves the rig's process group on purpose: end it here on every way out.
end_desktop_process() { pkill -TERM -f "^$app/orbiclock-desktop" 2>/dev/null; sleep 0.3; pkill -KILL -f "^$app/orbiclock-desktop" 2>/dev/null; }
cleanup() { end_desktop_process; bash "$here/x11-session.sh" stop "$x11_dir"; rm -rf "$work"; }
trap cleanup EXIT

bash "$here/x11-session.sh" start none "$x11_dir" 3200x1080 >/dev/null || exit 1
(
    eval "$(bash "$here/x11-session.sh" env "$x11_dir")"
    xrandr --setmonitor big 1920/0x1080/0+0+0 screen >/dev/null &&
        xrandr --setmonitor small 1280/0x1024/0+1920+0 none >/dev/null ||
        { echo "cannot set up two RandR monitors" >&2; exit 1; }
    export XDG_CURRENT_DESKTOP=$session XDG_SESSION_TYPE=x11
    dbus-run-session -- bash "${BASH_SOURCE[0]}" "$desktop" --inside "$app"
)
