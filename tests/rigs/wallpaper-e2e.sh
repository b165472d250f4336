#!/bin/bash
# The wallpaper end to end on a real desktop started here, as a new user meets it:
#   wallpaper-e2e.sh RIG APP_FOLDER RENDER_TOOL
# RIG is gnome (GNOME Shell on Wayland, two virtual monitors), plasma (KWin and plasmashell on two
# virtual outputs: our wallpaper package draws the live wallpaper file), xfce (xfwm4 and xfdesktop on
# Xvfb), i3, openbox or lxqt (on Xvfb, two RandR monitors of different sizes; lxqt: pcmanfm-qt's desktop
# under openbox), sway (headless sway as an unprivileged user, two outputs of different sizes, sway's
# own output background) or swaybg (the same sway, which then starts no swaybg of its own, and
# ORBICLOCK_DESKTOP=swaybg: the surface of other wlroots compositors, swaybg programs of ours).
# On a copy of APP_FOLDER it sets a wallpaper
# of the user's own where the desktop has one, runs `Orbiclock -autoupdate`, and checks that each
# monitor shows its own map as RENDER_TOOL draws it, that a window stays on top of it, that the picture
# changes at the next minute boundary, that the user's settings were saved, and that `-remove` leaves
# the plain colour (20, 27, 90) (swaybg: the compositor's own background) and ends the desktop process.
# On sway everything in the session runs as that user, and the number of swaybg processes is checked
# after the renewals: they must not pile up.
set -u
rig=${1:?usage: wallpaper-e2e.sh RIG APP_FOLDER RENDER_TOOL}
app_source=$(cd "${2:?}" && pwd)
render=${3:?}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/rig-checks.sh"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/orbiclock-e2e-XXXXXX")
cp -a "$app_source" "$work/app"
app="$work/app"
x11_dir="$work/x11"

# The desktop process leaves the rig's process group on purpose (it outlives the update that starts
# it): end it here on every way out.
end_desktop_process() { pkill -TERM -f "^$app/orbiclock-desktop" 2>/dev/null; sleep 0.3; pkill -KILL -f "^$app/orbiclock-desktop" 2>/dev/null; }

case $rig in
gnome)
    . "$here/gnome-session.sh"
    cleanup() { end_desktop_process; gnome_rig_stop; rm -rf "$work"; }
    trap cleanup EXIT
    gnome_rig_start 1920x1080 1280x1024 || exit 1
    in_session() { gnome_rig_run "$@"; }
    screenshot() { gnome_rig_screenshot "$1"; }
    ;;
plasma)
    . "$here/plasma-session.sh"
    cleanup() { end_desktop_process; plasma_rig_stop; rm -rf "$work"; }
    trap cleanup EXIT
    plasma_rig_start 1920x1080 2 || exit 1
    in_session() { plasma_rig_run "$@"; }
    screenshot() { plasma_rig_screenshot "$1"; }
    ;;
xfce)
    . "$here/xfce-session.sh"
    cleanup() { end_desktop_process; xfce_rig_stop; rm -rf "$work"; }
    trap cleanup EXIT
    xfce_rig_start 1920x1080 || exit 1
    in_session() { xfce_rig_run "$@"; }
    screenshot() { xfce_rig_screenshot "$1"; }
    ;;
i3 | openbox | lxqt)
    cleanup() { end_desktop_process; bash "$here/x11-session.sh" stop "$x11_dir"; rm -rf "$work"; }
    trap cleanup EXIT
    wm=$rig
    [[ $rig == lxqt ]] && wm=openbox
    bash "$here/x11-session.sh" start "$wm" "$x11_dir" 3200x1080 >/dev/null || exit 1
    session_kind=x11
    [[ $rig == lxqt ]] && session_kind=lxqt
    in_session() { (eval "$(bash "$here/$session_kind-session.sh" env "$x11_dir")"; "$@"); }
    screenshot() { bash "$here/x11-session.sh" screenshot "$x11_dir" "$1"; }
    in_session xrandr --setmonitor big 1920/0x1080/0+0+0 screen >/dev/null &&
        in_session xrandr --setmonitor small 1280/0x1024/0+1920+0 none >/dev/null ||
        { echo "cannot set up two RandR monitors" >&2; exit 1; }
    if [[ $rig == lxqt ]]; then
        # The user's own wallpaper settings, to find again in the saved ones.
        lxqt_settings="$x11_dir/config/pcmanfm-qt/lxqt/settings.conf"
        mkdir -p "$(dirname "$lxqt_settings")"
        convert -size 64x64 xc:'#336699' "$x11_dir/home/users-own.png" || exit 1
        printf '[Desktop]\nHideItems=true\nDesktopShortcuts=@Invalid()\nWallpaper=%s\nWallpaperMode=zoom\nBgColor=#123456\n' \
            "$x11_dir/home/users-own.png" >"$lxqt_settings"
        bash "$here/lxqt-session.sh" start "$x11_dir" || exit 1
    fi
    ;;
sway | swaybg)
    [[ $rig == swaybg ]] && SWAY_RIG_NO_SWAYBG=1
    . "$here/sway-session.sh"
    cleanup() { end_desktop_process; sway_rig_stop; rm -rf "$work"; }
    trap cleanup EXIT
    # The session's user runs the program from a copy it may write: the outputs go beside it.
    chmod 0755 "$work" && chown -R "$SWAY_RIG_UID:$SWAY_RIG_UID" "$app" || exit 1
    sway_rig_start 1920x1080 || exit 1
    sway_rig_add_output 1280x1024 >/dev/null || { echo "cannot add a second sway output" >&2; exit 1; }
    if [[ $rig == swaybg ]]; then
        in_session() { sway_rig_run env ORBICLOCK_DESKTOP=swaybg "$@"; }
    else
        in_session() { sway_rig_run "$@"; }
    fi
    screenshot() { sway_rig_screenshot "$1"; }
    ;;
*)
    echo "unknown rig $rig" >&2
    exit 2
    ;;
esac
# Starting a rig sets its own EXIT trap: this one stops the desktop process and the rig, and removes the
# copy of the application folder.
trap cleanup EXIT

# The monitors as the programs see them: each gets its own map.
mapfile -t monitors < <(in_session "$render" --monitors | cut -d' ' -f1-4)
expected_count=2
[[ $rig == xfce ]] && expected_count=1
((${#monitors[@]} == expected_count)) || { echo "the session has ${#monitors[@]} monitors, not $expected_count" >&2; exit 1; }

# What the user had before.
case $rig in
gnome)
    in_session gsettings set org.gnome.desktop.background picture-uri 'file:///usr/share/pixmaps/users-own.png'
    in_session gsettings set org.gnome.desktop.background primary-color '#123456'
    ;;
plasma)
    plasma_rig_script 'var ds = desktops(); for (var i = 0; i < ds.length; ++i) { var d = ds[i];
        d.wallpaperPlugin = "org.kde.image"; d.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
        d.writeConfig("Image", "file:///usr/share/pixmaps/users-own.png"); }' >/dev/null
    ;;
xfce)
    for property in $(in_session xfconf-query -c xfce4-desktop -l | grep '/last-image$'); do
        in_session xfconf-query -c xfce4-desktop -p "$property" -s /usr/share/pixmaps/users-own.png
    done
    ;;
esac

# A window of the user's, which must stay visible above the wallpaper.
other_window=""
if [[ $rig == xfce || $rig == i3 || $rig == openbox ]]; then
    in_session xmessage -geometry 300x80+60+60 -bg white "a window of the user's" >/dev/null 2>&1 &
    other_window=$!
    for _ in $(seq 50); do in_session xwininfo -name xmessage >/dev/null 2>&1 && break; sleep 0.1; done
    # i3 tiles it over the whole monitor; floating, it leaves the map around it to look at.
    [[ $rig == i3 ]] && in_session i3-msg '[class="Xmessage"] floating enable, move position 60 60' >/dev/null
fi

# Every monitor shows its own map as the renderer draws it at INSTANT: at most 2 % of its pixels
# differ by more than 10 % (the other window, and a label caught at the minute's turn). GNOME's top bar
# and its first notification cover the top of the screen: the comparison starts below them there.
# Plasma's panel covers the bottom 44 pixels of the first monitor.
top_margin=0 bottom_margin=0
[[ $rig == gnome ]] && top_margin=120
[[ $rig == plasma ]] && bottom_margin=50
matches_rendering() {
    local shot=$1 instant=$2 quiet=${3:-} monitor x y w h result=0
    for monitor in "${monitors[@]}"; do
        read -r x y w h <<<"$monitor"
        local compared=$((h - top_margin - bottom_margin))
        convert "$shot" -crop "${w}x${compared}+${x}+$((y + top_margin))" +repage "$work/screen-part.png" || return 1
        "$render" "$app" "${w}x${h}" 1 "$instant" "$work/expected-whole.png" 2>/dev/null || return 1
        convert "$work/expected-whole.png" -crop "${w}x${compared}+0+${top_margin}" +repage "$work/expected.png" || return 1
        local differing
        differing=$(compare -metric AE -fuzz 10% "$work/screen-part.png" "$work/expected.png" null: 2>&1)
        differing=${differing%% *}
        if ! [[ $differing =~ ^[0-9]+$ ]] || ((differing * 50 > w * compared)); then
            [[ -n $quiet ]] || echo "  monitor ${w}x${h}+${x}+${y}: $differing pixels differ from the rendering" >&2
            result=1
        fi
    done
    return $result
}

wait_for_map() {
    local limit=$1 shot=$2 deadline=$((SECONDS + $1))
    while true; do
        if screenshot "$shot" && matches_rendering "$shot" "$(date +%s)" quiet; then return 0; fi
        if ((SECONDS >= deadline)); then
            matches_rendering "$shot" "$(date +%s)"
            return 1
        fi
        sleep 1
    done
}

# Not right at the end of a minute: the first picture is to be checked before the next one comes.
while (($(date +%S | sed 's/^0//') > 40)); do sleep 1; done

in_session "$app/Orbiclock" -autoupdate >"$work/autoupdate.log" 2>&1
status=$?
((status == 0)) || { fail "-autoupdate exited with $status"; cat "$work/autoupdate.log" >&2; }

wait_for_map 40 "$work/first.png" || fail "the screen does not show the map after -autoupdate"
first_minute=$(date +%s)

if [[ -n $other_window ]]; then
    rig_expect "$work/first.png" "210 100 ffffff" || fail "the user's window is hidden by the wallpaper"
fi

# The saved settings of the user's.
case $rig in
gnome)
    saved="$work/gnome-rig-config"
    grep -q "users-own.png" "$GNOME_RIG_DIR/home/.config/orbiclock/gnome-background.saved" 2>/dev/null ||
        fail "the user's picture-uri was not saved before the first change"
    ;;
plasma)
    grep -q "users-own.png" "$PLASMA_RIG_DIR/home/.config/orbiclock/plasma-wallpaper.saved" 2>/dev/null ||
        fail "the user's wallpaper image was not saved before the first change"
    (($(grep -c '^gdbus call' "$PLASMA_RIG_DIR/home/.config/orbiclock/plasma-wallpaper.saved") >= 2)) ||
        fail "the settings of each monitor's desktop were not saved on a line of their own"
    [[ -f $PLASMA_RIG_DIR/home/.local/share/plasma/wallpapers/io.github.orbiclock.Orbiclock/metadata.json ]] ||
        fail "our wallpaper package is not installed for the user"
    # The package draws the map (no image through org.kde.image): the minute's change below is its own.
    plugins=$(plasma_rig_script 'print(desktops().map(function (d) { return d.wallpaperPlugin; }).join(" "));')
    [[ $plugins =~ ^\(\'(io\.github\.orbiclock\.Orbiclock ?)+\',\)$ ]] ||
        fail "our wallpaper package is not the wallpaper of every desktop: $plugins"
    ;;
xfce)
    grep -q "users-own.png" "$XFCE_RIG_DIR/home/.config/orbiclock/xfce-backdrop.saved" 2>/dev/null ||
        fail "the user's backdrop was not saved before the first change"
    ;;
lxqt)
    grep -q "users-own.png --wallpaper-mode=zoom" "$x11_dir/config/orbiclock/lxqt-wallpaper.saved" 2>/dev/null &&
        grep -q "BgColor=#123456" "$x11_dir/config/orbiclock/lxqt-wallpaper.saved" ||
        fail "the user's wallpaper settings were not saved before the first change"
    ;;
sway | swaybg)
    # sway's background cannot be read back, and swaybg leaves the compositor's own alone: nothing
    # of the user's is saved, and nothing claims to be.
    saved_files=$(find "$SWAY_RIG_DIR/home" -name '*.saved' 2>/dev/null)
    [[ -z $saved_files ]] || fail "settings were saved where none can be read: $saved_files"
    # Each output's picture is named after the monitor: the names our monitor reader gives are sway's.
    for output in $(sway_rig_outputs); do
        compgen -G "$app/Orbiclock-wallpaper-$output-[ab].png" >/dev/null ||
            fail "no picture named after sway's output $output: $(cd "$app" && echo Orbiclock-wallpaper-*)"
    done
    ;;
esac

# The swaybg processes of the session (not another rig's): sway runs one for all outputs, the swaybg
# surface one per output.
# A replaced one takes a moment to go: swaybg_settles EXPECTED waits up to 10 s for the count, and
# leaves the last one seen in swaybg_seen.
swaybg_settles() {
    local deadline=$((SECONDS + 10))
    while true; do
        swaybg_seen=$(sway_rig_pids_of swaybg | wc -l)
        ((swaybg_seen == $1)) && return 0
        ((SECONDS < deadline)) || return 1
        sleep 0.5
    done
}
expected_swaybg=""
[[ $rig == sway ]] && expected_swaybg=1
[[ $rig == swaybg ]] && expected_swaybg=${#monitors[@]}

# The next minute: the clocks move, and the screen follows within seconds of the boundary.
next_boundary=$(((first_minute / 60 + 1) * 60))
sleep $((next_boundary - $(date +%s) + 8))
screenshot "$work/second.png" || fail "no screenshot after the minute"
changed=$(compare -metric AE "$work/first.png" "$work/second.png" null: 2>&1)
changed=${changed%% *}
[[ $changed =~ ^[0-9]+$ ]] && ((changed > 20)) || fail "the screen did not change at the minute boundary ($changed pixels)"
matches_rendering "$work/second.png" "$(date +%s)" || fail "after the minute the screen is not the new minute's map"
if [[ -n $expected_swaybg ]]; then
    swaybg_settles "$expected_swaybg" || fail "$swaybg_seen swaybg processes run after two pictures, not $expected_swaybg"
fi

in_session "$app/Orbiclock" -remove >"$work/remove.log" 2>&1
status=$?
((status == 0)) || { fail "-remove exited with $status"; cat "$work/remove.log" >&2; }
read -r x y w h <<<"${monitors[0]}"
# swaybg leaves the compositor's own background: this sway's, with no swaybg of its own, is grey.
removed_colour=141b5a
[[ $rig == swaybg ]] && removed_colour=404040
rig_wait_for_screen 20 screenshot "$work/removed.png" "$((x + w / 2)) $((y + h / 2)) $removed_colour" ||
    fail "-remove did not leave the plain colour at the screen's centre"
if [[ $rig == plasma && -e $PLASMA_RIG_DIR/home/.local/share/plasma/wallpapers/io.github.orbiclock.Orbiclock ]]; then
    fail "-remove left our wallpaper package installed"
fi
for _ in $(seq 50); do pgrep -f "^$app/orbiclock-desktop" >/dev/null || break; sleep 0.2; done
pgrep -f "^$app/orbiclock-desktop" >/dev/null && fail "the desktop process still runs after -remove"
if [[ -n $expected_swaybg ]]; then
    [[ $rig == swaybg ]] && expected_swaybg=0
    swaybg_settles "$expected_swaybg" || fail "$swaybg_seen swaybg processes run after -remove, not $expected_swaybg"
fi

# The saved settings bring the user's own wallpaper back where the rig gave the user one to see.
if [[ $rig == lxqt ]]; then
    in_session sh "$x11_dir/config/orbiclock/lxqt-wallpaper.saved" || fail "replaying the saved settings failed"
    rig_wait_for_screen 20 screenshot "$work/replayed.png" "$((x + w / 2)) $((y + h / 2)) 336699" ||
        fail "the saved settings did not bring the user's wallpaper back"
fi

[[ -n $other_window ]] && kill "$other_window" 2>/dev/null
if ((failures)); then
    # ORBICLOCK_E2E_KEEP=FOLDER keeps the screenshots and renderings to look at.
    if [[ -n ${ORBICLOCK_E2E_KEEP:-} ]]; then
        mkdir -p "$ORBICLOCK_E2E_KEEP" && cp "$work"/*.png "$ORBICLOCK_E2E_KEEP"/ 2>/dev/null
    fi
    echo "--- desktop process log" >&2
    cat "$(find "$work" ${SWAY_RIG_DIR:+"$SWAY_RIG_DIR"} -name 'orbiclock-desktop-*.log' 2>/dev/null | head -1)" >&2 2>/dev/null
    exit 1
fi
on_top=""
[[ -n $other_window ]] && on_top=", the user's window on top"
echo "wallpaper end to end on $rig: the map on ${#monitors[@]} monitor(s), renewed at the minute$on_top, removed"
