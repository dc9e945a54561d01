#!/usr/bin/env bash
# The card check against `cat` of the same files to /dev/null, both from a warm page cache, on
# two cards:
#   1,000   1,000 recordings: hard links to the ten of the small demo card (so the page cache
#           holds them all); the check still opens and walks each name.
#   10 min  one 10-minute two-channel recording (made once with bench_decode and kept in
#           $BBV_BENCH_DIR, default $TMPDIR/bbv-bench-check).
# Each prints the wall time and the CPU time (user + system, children included) of both,
# medians of CHECK_RUNS runs (5), and "check (NAME, cpu): ratio=X" (target: under 1.5). The
# last two lines are the worse CPU ratio, "check (cpu): ratio=X", and the wall-time ratio on
# 1,000 recordings, "check: ratio=X".
set -euo pipefail
: "${BBV_BIN:?run through bench/run}"
runs=${CHECK_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keep=${BBV_BENCH_DIR:-${TMPDIR:-/tmp}/bbv-bench-check}
mkdir -p "$keep"

"$BBV_BIN" --make-demo-card "$work/src" --small >/dev/null 2>&1
card="$work/card"
mkdir -p "$card"/{REC,EVENT,PARKING,MANUAL,SETTING}
mapfile -t sources < <(find "$work/src" -name '*.avi' | sort)
for ((n = 0; n < 1000; n++)); do
  src=${sources[$((n % ${#sources[@]}))]}
  kind=$(basename "$(dirname "$src")")
  base=$(basename "$src")
  word=${base%%_*}
  tail=${base##*_}  # D.avi or S.avi
  printf -v name '%s_2026%02d%02d_%02d%02d%02d_%s' "$word" $((n / 400 + 1)) $((n % 28 + 1)) $((n / 60 % 24)) $((n % 60)) $((n % 50)) "$tail"
  ln "$src" "$card/$kind/$name" 2>/dev/null || true
done

long_card="$keep/long-card"
long_src="$long_card/REC/REC_20140301_120000_D.avi"
if [ ! -s "$long_src" ]; then
  echo "making a 10-minute recording in $long_card (once)..."
  bench="$BBV_ROOT/$BUILD_DIR/bench/bench_decode"
  cmake --build "$BBV_ROOT/$BUILD_DIR" --target bench_decode >/dev/null 2>&1 ||
    { echo "building bench_decode failed" >&2; exit 1; }
  rm -rf "$long_card"; mkdir -p "$long_card"/{REC,EVENT,PARKING,MANUAL,SETTING}
  "$bench" --make "$long_src.tmp" 600 >/dev/null 2>&1 || { rm -f "$long_src.tmp"; echo "making the 10-minute recording failed" >&2; exit 1; }
  mv "$long_src.tmp" "$long_src"
fi

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now() { date +%s.%N; }
# CPU time (user + system, children included) of one command, in seconds, into the file $1.
cpu() { local f=$1; shift; local TIMEFORMAT='%U %S'; { time "$@" ; } 2>"$f.time"; awk '{print $1 + $2}' "$f.time" > "$f"; }

# bench_card CARD LABEL: sets WALL (ours / cat) and CPU (ours / cat).
bench_card() {
  local card=$1 label=$2 run t0 t1 count bytes ok
  local ours=() cats=() ourcpu=() catcpu=()
  count=$(find "$card" -name '*.avi' | wc -l)
  bytes=$(find "$card" -name '*.avi' -printf '%s\n' | awk '{s+=$1} END {print s}')
  find "$card" -name '*.avi' -print0 | xargs -0 cat > /dev/null  # warm the page cache
  for ((run = 1; run <= runs; run++)); do
    t0=$(now); cpu "$work/catcpu" sh -c "find '$card' -name '*.avi' -print0 | xargs -0 cat > /dev/null"; t1=$(now)
    cats+=("$(awk "BEGIN{print $t1 - $t0}")"); catcpu+=("$(cat "$work/catcpu")")
    t0=$(now); cpu "$work/ourcpu" sh -c "'$BBV_BIN' --card '$card' --check > '$work/out' 2>/dev/null" || { tail -3 "$work/out"; echo "check failed" >&2; exit 1; }; t1=$(now)
    ours+=("$(awk "BEGIN{print $t1 - $t0}")"); ourcpu+=("$(cat "$work/ourcpu")")
  done
  ok=$(grep -c $'\tok\t' "$work/out" || true)
  [ "$ok" = "$count" ] || { echo "expected $count ok, got $ok" >&2; tail -3 "$work/out"; exit 1; }
  local c o oc cc
  c=$(printf '%s\n' "${cats[@]}" | median); o=$(printf '%s\n' "${ours[@]}" | median)
  oc=$(printf '%s\n' "${ourcpu[@]}" | median); cc=$(printf '%s\n' "${catcpu[@]}" | median)
  echo "check ($label): $count recordings, $((bytes / 1048576)) MiB: check ${o} s, cat ${c} s (wall, median of $runs)"
  echo "check ($label): CPU ${oc} s, cat's ${cc} s (user + system, median of $runs)"
  CPU=$(awk "BEGIN{printf \"%.3f\", $oc / ($cc > 0 ? $cc : 0.001)}")
  WALL=$(awk "BEGIN{printf \"%.3f\", $o / ($c > 0 ? $c : 0.001)}")
  echo "check ($label, cpu): ratio=$CPU"
}

bench_card "$card" "1,000"
many_cpu=$CPU
many_wall=$WALL
bench_card "$long_card" "10 min"
long_cpu=$CPU
awk -v a="$many_cpu" -v b="$long_cpu" 'BEGIN{printf "check (cpu): ratio=%.3f\n", (a > b ? a : b)}'
echo "check: ratio=$many_wall"
