#!/usr/bin/env bash
# The Debian package of an already built tree: its dependencies, its files, the desktop's validators
# and lintian.
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/orbiclock-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT

rm -f "$build"/orbiclock_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$build"/orbiclock_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "expected one package in $build, found: ${debs[*]}"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libgif7 libpng16-16 libqt6sql6-sqlite fonts-dejavu-core; do
    grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "$library is not among the dependencies"
done
# The desktop draws natively: no browser engine comes with the package.
grep -q webengine <<<"$depends" && fail "a browser engine is among the dependencies"
[[ $(dpkg-deb -f "$deb" Package) == orbiclock ]] || fail "package name"

dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/orbiclock usr/libexec/orbiclock/orbiclock-settings usr/libexec/orbiclock/orbiclock-desktop \
         usr/share/orbiclock/Orbiclock_TEMPLATE.html usr/share/orbiclock/opt/800_background.gif \
         usr/share/orbiclock/Orbiclock.help/Overview.htm usr/share/orbiclock/data/Cities.db \
         usr/share/orbiclock/data/UserLocations.db usr/share/applications/io.github.orbiclock.Orbiclock.desktop \
         usr/share/metainfo/io.github.orbiclock.Orbiclock.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/io.github.orbiclock.Orbiclock.svg \
         usr/share/icons/hicolor/256x256/apps/io.github.orbiclock.Orbiclock.png \
         usr/share/man/man1/orbiclock.1.gz usr/share/doc/orbiclock/copyright \
         usr/lib/systemd/user/orbiclock-desktop.service \
         usr/share/gnome-shell/extensions/orbiclock@orbiclock.github.io/extension.js \
         usr/share/gnome-shell/extensions/orbiclock@orbiclock.github.io/metadata.json \
         usr/share/orbiclock/gnome-shell-extension/45/orbiclock@orbiclock.github.io/extension.js; do
    [[ -e $work/root/$f ]] || fail "not in the package: $f"
done
grep -qx 'ExecStart=/usr/libexec/orbiclock/orbiclock-desktop' "$work/root/usr/lib/systemd/user/orbiclock-desktop.service" \
    || fail "the unit does not start the packaged host"
[[ -x $work/root/usr/bin/orbiclock ]] || fail "orbiclock is not executable"
# Nothing a user writes may be in the package.
if dpkg-deb -c "$deb" | grep -E 'Orbiclock\.(html|ini|log)$|riseset\.txt$|_background_(dots|solid)\.gif$'; then
    fail "the package holds generated files"
fi
desktop-file-validate "$work/root/usr/share/applications/io.github.orbiclock.Orbiclock.desktop" \
    || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/io.github.orbiclock.Orbiclock.metainfo.xml" \
    || fail "appstreamcli validate"

# lintian refuses to run as root without this; its errors fail, its warnings are shown.
lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then
    fail "lintian reports errors"
fi
echo "debian package: ok"
