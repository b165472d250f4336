#!/bin/bash
# The two builds of the GNOME Shell extension in the application folder, read by the real gjs:
#   gnome-extension-check.sh APP_FOLDER
# Each metadata.json names the extension and the shell versions of its build. The build for GNOME 43
# and 44 is a script: gjs compiles it as a function body (what the shell's loader does with it) without
# running it. The build for GNOME 45 on is a module: gjs parses it whole before it resolves the imports,
# and the shell's own imports (resource:///org/gnome/shell/…, gi://St) resolve only inside the shell, so
# the check is that gjs gets as far as those imports: a syntax error would stop it before them.
set -u
app=${1:?usage: gnome-extension-check.sh APP_FOLDER}
root="$app/gnome-shell-extension"
uuid=orbiclock@orbiclock.github.io
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
command -v gjs >/dev/null || { echo "gjs is not installed (scripts/packages.txt)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/orbiclock-extension-check-XXXXXX")
trap 'rm -rf "$work"' EXIT

check_metadata() { # BUILD EXPECTED_VERSIONS (JSON)
    /usr/bin/python3 - "$root/$1/$uuid/metadata.json" "$2" <<'PY' || fail "metadata.json of build $1"
import json, sys
metadata = json.load(open(sys.argv[1]))
expected = json.loads(sys.argv[2])
problems = []
if metadata.get("uuid") != "orbiclock@orbiclock.github.io":
    problems.append("uuid %r" % metadata.get("uuid"))
if metadata.get("shell-version") != expected:
    problems.append("shell-version %r, not %r" % (metadata.get("shell-version"), expected))
if not metadata.get("name") or not metadata.get("description"):
    problems.append("no name or description")
if problems:
    print("  " + "; ".join(problems), file=sys.stderr)
    sys.exit(1)
PY
}
check_metadata 43 '["43", "44"]'
check_metadata 45 '["45", "46", "47", "48"]'

# The script build: compiled, not run; it must define init() returning an object with enable/disable.
legacy="$root/43/$uuid/extension.js"
gjs -c "
const [, bytes] = imports.gi.GLib.file_get_contents('$legacy');
const body = new TextDecoder().decode(bytes) + '\nreturn typeof init;';
const compiled = new Function('imports', body);
print('compiled');
" >"$work/legacy.out" 2>&1 || { fail "gjs cannot compile the GNOME 43 build:"; cat "$work/legacy.out" >&2; }
grep -qE "^(import|export) " "$legacy" && fail "the GNOME 43 build holds module syntax"
grep -q "^function init()" "$legacy" || fail "the GNOME 43 build has no init()"

# The module build: parsed whole, then stopped at the first import only the shell provides.
module="$root/45/$uuid/extension.js"
gjs -m "$module" >"$work/module.out" 2>&1
status=$?
if grep -q "SyntaxError" "$work/module.out"; then
    fail "the GNOME 45 build does not parse:"
    cat "$work/module.out" >&2
elif ((status == 0)); then
    fail "gjs ran the GNOME 45 build outside the shell: its imports are not the shell's"
elif ! grep -qE "ImportError: .*resource:///org/gnome/shell/|Typelib file for namespace" "$work/module.out"; then
    fail "gjs stopped at something other than the shell's imports:"
    cat "$work/module.out" >&2
fi
grep -q "^export default class .* extends Extension" "$module" || fail "the GNOME 45 build has no default export extending Extension"
grep -q "init()" "$module" && fail "the GNOME 45 build still has init()"

# A deliberately broken copy proves the module check sees syntax errors.
sed 's/^export default class/export default clas/' "$module" >"$work/broken.js"
gjs -m "$work/broken.js" >"$work/broken.out" 2>&1
grep -q "SyntaxError" "$work/broken.out" || { fail "gjs does not report a syntax error of a module here"; cat "$work/broken.out" >&2; }

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "both builds of the extension read by gjs $(gjs --version 2>/dev/null | awk '{print $2}')"
