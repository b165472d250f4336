#!/usr/bin/env bash
# An installation run by ordinary users: `cmake --install` into a temporary prefix made read-only, then
# `orbiclock -autoupdate` as two unprivileged users with fresh homes, no XDG variables and no display.
# Each user's files must land in that user's XDG folders, nothing under the prefix may change, and one
# user's run must leave the other's files alone.
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

[[ $(id -u) == 0 ]] || { echo "needs root to run as other users"; exit 1; }
work=$(mktemp -d /tmp/orbiclock-install.XXXXXX)
cleanup() { chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"; }
[[ -n ${KEEP:-} ]] || trap cleanup EXIT
chmod 755 "$work"
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
for f in bin/orbiclock libexec/orbiclock/orbiclock-settings libexec/orbiclock/orbiclock-desktop \
         share/orbiclock/Orbiclock_TEMPLATE.html share/orbiclock/opt/1920_background_sidebars.gif \
         share/orbiclock/opt/dotDay.gif share/orbiclock/Orbiclock.help/Overview.htm \
         share/orbiclock/data/Cities.db share/orbiclock/data/UserLocations.db \
         share/applications/io.github.orbiclock.Orbiclock.desktop \
         share/metainfo/io.github.orbiclock.Orbiclock.metainfo.xml \
         share/icons/hicolor/scalable/apps/io.github.orbiclock.Orbiclock.svg \
         share/icons/hicolor/48x48/apps/io.github.orbiclock.Orbiclock.png \
         share/man/man1/orbiclock.1.gz lib/systemd/user/orbiclock-desktop.service \
         share/orbiclock/gnome-shell-extension/43/orbiclock@orbiclock.github.io/extension.js \
         share/orbiclock/gnome-shell-extension/45/orbiclock@orbiclock.github.io/metadata.json; do
    [[ -e $prefix/$f ]] || fail "not installed: $f"
done
# The user unit starts the host of this installation, and systemd itself finds nothing wrong with it.
unit=$prefix/lib/systemd/user/orbiclock-desktop.service
grep -qx "ExecStart=$prefix/libexec/orbiclock/orbiclock-desktop" "$unit" || fail "the unit's ExecStart: $(grep ExecStart "$unit")"
# (Its manual page is under the prefix, where man does not look: that reference is not checked.)
systemd-analyze verify --man=no "$unit" || fail "systemd-analyze verify $unit"
desktop-file-validate "$prefix/share/applications/io.github.orbiclock.Orbiclock.desktop" \
    || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.orbiclock.Orbiclock.metainfo.xml" \
    || fail "appstreamcli validate"
man -l "$prefix/share/man/man1/orbiclock.1.gz" 2>&1 >/dev/null | grep . && fail "man reports problems"

chmod -R a-w "$prefix"
listing() { find "$prefix" -printf '%p %y %m %s %T@\n' | sort; }
listing >"$work/before"

# Runs the installed command as `uid` with a fresh home and nothing but the essentials in the environment.
run_as() {
    local uid=$1 home=$2
    shift 2
    (cd / && env -i PATH=/usr/bin:/bin HOME="$home" ORBICLOCK_SCREEN=1920x1080 LANG=C.UTF-8 TZ=UTC \
        setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@")
}
for uid in 65534 65533; do
    mkdir -p "$work/home-$uid"
    chown "$uid:$uid" "$work/home-$uid"
    chmod 700 "$work/home-$uid"
done

home=$work/home-65534
run_as 65534 "$home" "$prefix/bin/orbiclock" -autoupdate >"$work/run1.out" 2>&1 \
    || { cat "$work/run1.out"; fail "the first user's update failed"; }
data=$home/.local/share/orbiclock
for f in Orbiclock.html riseset.txt UserLocations.db opt/1600_background_dots.gif opt/1600_background_solid.gif \
         opt/dotDay.gif; do
    [[ -s $data/$f ]] || fail "missing in the user's data folder: $f"
done
[[ -s $home/.config/orbiclock/Orbiclock.ini ]] || fail "no settings in ~/.config/orbiclock"
[[ -s $home/.config/orbiclock/desktop.ini ]] || fail "no desktop state in ~/.config/orbiclock"
[[ $(stat -c %U "$data/Orbiclock.html") == nobody ]] || fail "the page is not the user's own"
for folder in "$data" "$data/opt" "$home/.config/orbiclock" "$home/.local/state/orbiclock"; do
    [[ $(stat -c %a "$folder") == 700 ]] || fail "$folder is not private: $(stat -c %a "$folder")"
done
# The page names the shipped images under the prefix and its overlays and markers beside itself.
grep -q "src=\"file://$prefix/share/orbiclock/opt/1920_background_sidebars.gif\"" "$data/Orbiclock.html" \
    || fail "the page does not name the shipped sidebar"
grep -q 'src="opt/1600_background_dots.gif"' "$data/Orbiclock.html" || fail "the page does not name its overlay"
grep -o 'src="[^"]*"' "$data/Orbiclock.html" | sort -u | sed 's/^src="//; s/"$//' | while read -r url; do
    case $url in
        file://*) file=${url#file://} ;;
        *) file=$data/$url ;;
    esac
    [[ -f $file ]] || fail "the page names a missing image: $url"
done

# Without arguments the command becomes the settings program from libexec (same process, exec'd).
(cd / && exec env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
    setpriv --reuid=65534 --regid=65534 --clear-groups "$prefix/bin/orbiclock") >"$work/settings.out" 2>&1 &
settings=$!
became=
for _ in $(seq 100); do
    exe=$(readlink "/proc/$settings/exe" 2>/dev/null || true)
    [[ $exe == "$prefix/libexec/orbiclock/orbiclock-settings" ]] && { became=yes; break; }
    kill -0 "$settings" 2>/dev/null || break
    sleep 0.1
done
kill "$settings" 2>/dev/null || true
wait "$settings" 2>/dev/null || true
[[ -n $became ]] || { cat "$work/settings.out"; fail "orbiclock without arguments did not become the settings program"; }

listing >"$work/after"
diff "$work/before" "$work/after" || fail "the run changed the prefix"

# A second user: own files, the first user's untouched.
find "$home" -printf '%p %m %s %T@\n' | sort >"$work/first-before"
home2=$work/home-65533
run_as 65533 "$home2" "$prefix/bin/orbiclock" -autoupdate >"$work/run2.out" 2>&1 \
    || { cat "$work/run2.out"; fail "the second user's update failed"; }
[[ -s $home2/.local/share/orbiclock/Orbiclock.html ]] || fail "no page for the second user"
[[ $(stat -c %u "$home2/.local/share/orbiclock/Orbiclock.html") == 65533 ]] || fail "second page owner"
find "$home" -printf '%p %m %s %T@\n' | sort >"$work/first-after"
diff "$work/first-before" "$work/first-after" || fail "the second user's run touched the first user's files"
listing >"$work/after2"
diff "$work/before" "$work/after2" || fail "the second run changed the prefix"

# A failure is logged in the user's state folder, not under the prefix.
run_as 65534 "$home" env ORBICLOCK_SCREEN=bad "$prefix/bin/orbiclock" -autoupdate >/dev/null 2>&1 \
    && fail "a bad screen size did not fail"
[[ -s $home/.local/state/orbiclock/Orbiclock.log ]] || fail "no log in ~/.local/state/orbiclock"
echo "installed layout: ok"
