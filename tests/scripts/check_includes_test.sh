#!/usr/bin/env bash
# scripts/check-includes.sh on small trees made here: one row per case, each with the files of
# the tree ("path:include,include"), the exit status expected and a line the output must hold
# (empty: the output must be empty).
set -uo pipefail
script=${1:?usage: check_includes_test.sh PATH/TO/check-includes.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | files (space-separated path:include,include...) | status | expected line
cases=(
  "down is fine|media/A.cpp:platform/B.h platform/B.h:|0|"
  "same folder is fine|media/A.cpp:media/A.h media/A.h:|0|"
  "peers at one level|skin/S.cpp:telemetry_view/T.h telemetry_view/T.h:|0|"
  "tests are not checked|tests/T.cpp:cli/X.h cli/X.h:|0|"
  "up is named with file and line|media/A.cpp:platform/P.h,output/VAudio.h|1|media/A.cpp:2: #include \"output/VAudio.h\": media/ may not include output/"
  "a subfolder counts as its folder|platform/ui/D.cpp:mainwnd/W.h|1|platform/ui/D.cpp:1: #include \"mainwnd/W.h\": platform/ may not include mainwnd/"
  "tools counts as the command line|mainwnd/M.cpp:tools/DemoCard.h tools/DemoCard.h:|1|mainwnd/M.cpp:1: #include \"tools/DemoCard.h\": mainwnd/ may not include tools/"
  "a folder with no place|extra/E.cpp:platform/P.h|1|extra/E.cpp:1: extra/ has no place in the folder order"
  "a circle of two units|media/A.cpp:media/B.h media/A.h: media/B.cpp:media/A.h media/B.h:|1|a circle of includes: A -> B -> A"
  "a part file belongs to its class|mainwnd/D.h: mainwnd/D_Part.cpp:mainwnd/E.h mainwnd/E.h: mainwnd/E.cpp:mainwnd/D.h|1|a circle of includes: D -> E -> D"
  "a chain is no circle|media/A.cpp:media/B.h media/B.h: media/B.cpp:media/C.h media/C.h:|0|"
)

failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name files want_rc want_line <<<"$row"
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree"
  for spec in $files; do
    path=${spec%%:*}
    includes=${spec#*:}
    mkdir -p "$tree/$(dirname "$path")"
    : >"$tree/$path"
    IFS=',' read -ra list <<<"$includes"
    for inc in "${list[@]}"; do
      [ -n "$inc" ] && printf '#include "%s"\n' "$inc" >>"$tree/$path"
    done
  done
  out=$(bash "$script" "$tree" 2>&1)
  rc=$?
  if [ "$rc" != "$want_rc" ]; then
    echo "FAIL [$name]: exit $rc, expected $want_rc; output:"; echo "$out"; failed=1; continue
  fi
  if [ -z "$want_line" ]; then
    [ -z "$out" ] || { echo "FAIL [$name]: expected no output, got:"; echo "$out"; failed=1; }
  elif ! grep -qF -- "$want_line" <<<"$out"; then
    echo "FAIL [$name]: output lacks: $want_line"; echo "$out"; failed=1
  fi
done

# A folder that is not there is a failure to run, not a clean tree.
bash "$script" "$work/none" >/dev/null 2>&1
[ $? -eq 2 ] || { echo "FAIL [missing root]: expected exit 2"; failed=1; }
[ "$failed" -eq 0 ] && echo "all cases passed"
exit "$failed"
