#!/usr/bin/env bash
# Each command-line mode of the program maps only the shared libraries it needs: the dynamic
# loader's own account (LD_DEBUG=files, on stderr, of the program and of the executable it hands
# over to) must name none of a mode's forbidden libraries, and the mode must succeed. The window,
# which needs them all, is the check that the account is read right.
# usage: mode_libraries_test.sh BLACKBOX_VIEWER (the build tree's or an installed one)
set -euo pipefail
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen BLACKBOX_AUDIO=null
failed=0

"$bin" --make-demo-card "$tmp/card" --small >/dev/null 2>&1 || { echo "FAIL: no demo card" >&2; exit 1; }
rec=$(cd "$tmp/card/REC" && ls | head -n 1)
mkdir "$tmp/out"

qt='libQt6'
any="$qt|libav(codec|util|format)|libswscale|libopencv|libjpeg|libasound"
# name; exit code; forbidden libraries (extended regex over the loaded file names); arguments
cases=(
  "help;0;$any;--help"
  "list;0;$any;--card $tmp/card --list"
  "check;0;$any;--card $tmp/card --check"
  "export;0;$any;--card $tmp/card --export $rec --to $tmp/out"
  "export avi;0;$any;--card $tmp/card --export $rec --format avi --to $tmp/out"
  "export-telemetry;0;$any;--card $tmp/card --export-telemetry $rec --to $tmp/out"
  "usage error;2;$any;--card"
  "make-demo-card;0;$qt;--make-demo-card $tmp/card2 --small"
  "play headless;0;$qt;--card $tmp/card --play $rec --headless"
  "export mp4;0;$qt;--card $tmp/card --export $rec --format mp4 --from 1 --until 3 --to $tmp/out"
  "export mp4 usage error;2;$qt;--card $tmp/card --export $rec --format mp4 --layout grid --to $tmp/out"
)
# Runs the program with the loader's account on stderr; the loaded file names in $tmp/loaded.
run() {
  local rc=0
  LD_DEBUG=files "$bin" "$@" >"$tmp/stdout" 2>"$tmp/stderr" || rc=$?
  sed -n 's/^ *[0-9]*:[[:space:]]*file=\([^ ]*\) .*/\1/p' "$tmp/stderr" | sort -u >"$tmp/loaded"
  return "$rc"
}
for c in "${cases[@]}"; do
  IFS=';' read -r name want forbid argline <<<"$c"
  read -r -a argv <<<"$argline"
  rc=0
  run "${argv[@]}" || rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAIL: $name exited $rc, not $want: $(grep -v '^ *[0-9]*:' "$tmp/stderr" | head -n 5)" >&2
    failed=1
  fi
  [ -s "$tmp/loaded" ] || { echo "FAIL: $name: no loader account (LD_DEBUG)" >&2; failed=1; }
  if bad=$(grep -E "$forbid" "$tmp/loaded"); then
    echo "FAIL: $name loads" $bad >&2
    failed=1
  fi
done

# The modes that need them do load them: the account above would have shown them.
run --card "$tmp/card" --play "$rec" --headless || true
grep -q '^libavcodec' "$tmp/loaded" || { echo "FAIL: headless play's decoder is not seen" >&2; failed=1; }
run --card "$tmp/card" --export "$rec" --format mp4 --layout front --to "$tmp/out" || true
grep -q '^libavformat' "$tmp/loaded" || { echo "FAIL: the MP4 clip's muxer is not seen" >&2; failed=1; }
run --card "$tmp/card" --bench-startup || { echo "FAIL: the window did not start" >&2; failed=1; }
grep -q '^libQt6WebEngineWidgets' "$tmp/loaded" || { echo "FAIL: the window's libraries are not seen" >&2; failed=1; }

[ "$failed" = 0 ] && echo "mode libraries test passed"
exit "$failed"
