#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop sees of it: the menu
# entry and software-centre description validate, the icon is where icon themes look, and the
# installed program starts (help; a folder as its only argument opens as the card; the menu
# entry's working folder is made in the user's config folder), and every mode finds the
# executable it is handed to in the installed helper folder.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
id=org.blackboxviewer.BlackboxViewer
desktop=$tmp/prefix/share/applications/$id.desktop
meta=$tmp/prefix/share/metainfo/$id.metainfo.xml
[ -x "$tmp/prefix/bin/blackbox-viewer" ] || fail "no installed program"
for helper in blackbox-viewer-media blackbox-viewer-window; do
  [ -x "$tmp/prefix/libexec/blackbox-viewer/$helper" ] || fail "no installed $helper"
  [ ! -e "$tmp/prefix/bin/$helper" ] || fail "$helper installed where users run programs"
done
[ -f "$desktop" ] || fail "no desktop entry"
[ -f "$meta" ] || fail "no metainfo"
[ -f "$tmp/prefix/share/icons/hicolor/scalable/apps/blackbox-viewer.svg" ] || fail "no icon"
grep -q '^Exec=blackbox-viewer --menu %F$' "$desktop" || fail "desktop entry does not start the viewer in its own folder"
grep -q '^Icon=blackbox-viewer$' "$desktop" || fail "desktop entry names another icon"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$meta" >/dev/null || { appstreamcli validate --no-net "$meta"; fail "appstreamcli validate"; }

"$tmp/prefix/bin/blackbox-viewer" --help | grep -q -- '--card DIR' || fail "--help"

# A folder as the only argument is the card; --menu works in the XDG config folder.
"$tmp/prefix/bin/blackbox-viewer" --make-demo-card "$tmp/card" --small >/dev/null 2>&1 || fail "demo card"
mkdir "$tmp/run"
out=$(cd "$tmp/run" && XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=offscreen \
      "$tmp/prefix/bin/blackbox-viewer" --menu "$tmp/card" --bench-startup 2>&1) ||
  fail "window on a folder argument: $out"
echo "$out" | grep -q 'first paint' || fail "no first paint: $out"
[ -d "$tmp/config/blackbox-viewer" ] || fail "--menu made no working folder"
if "$tmp/prefix/bin/blackbox-viewer" "$tmp/no-such-folder" 2>"$tmp/err"; then fail "a missing folder opened"; fi
grep -q "no card folder at $tmp/no-such-folder" "$tmp/err" || fail "missing folder message: $(cat "$tmp/err")"
bash "$src/tests/install/mode_libraries_test.sh" "$tmp/prefix/bin/blackbox-viewer" >/dev/null ||
  fail "the installed program's modes"
echo "install test passed"
