#!/usr/bin/env bash
# The card check on a card of 1,000 recordings against `cat` of the same files to /dev/null,
# both from a warm page cache. The recordings are hard links to ten generated ones of the small
# demo card (so the page cache holds them all); the check still opens and walks each name.
# Target: ratio under 1.5. Also prints the CPU time (user + system) of both, and their ratio
# as "check (cpu): ratio=X" before the last line.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BBV_BIN" --make-demo-card "$work/src" --small >/dev/null 2>&1
card="$work/card"
mkdir -p "$card"/{REC,EVENT,PARKING,MANUAL,SETTING}
i=0
mapfile -t sources < <(find "$work/src" -name '*.avi' | sort)
for ((n = 0; n < 1000; n++)); do
  src=${sources[$((n % ${#sources[@]}))]}
  kind=$(basename "$(dirname "$src")")
  base=$(basename "$src")
  word=${base%%_*}
  tail=${base##*_}  # D.avi or S.avi
  printf -v name '%s_2026%02d%02d_%02d%02d%02d_%s' "$word" $((n / 400 + 1)) $((n % 28 + 1)) $((n / 60 % 24)) $((n % 60)) $((n % 50)) "$tail"
  ln "$src" "$card/$kind/$name" 2>/dev/null || true
  i=$((i + 1))
done
count=$(find "$card" -name '*.avi' | wc -l)
bytes=$(find "$card" -name '*.avi' -printf '%s\n' | awk '{s+=$1} END {print s}')
find "$card" -name '*.avi' -print0 | xargs -0 cat > /dev/null  # warm the page cache
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now() { date +%s.%N; }
# CPU time (user + system, children included) of one command, in seconds, into the file $2.
cpu() { local f=$1; shift; local TIMEFORMAT='%U %S'; { time "$@" ; } 2>"$f.time"; awk '{print $1 + $2}' "$f.time" > "$f"; }
ours=(); cats=(); ourcpu=(); catcpu=()
for run in 1 2 3 4 5; do
  t0=$(now); cpu "$work/catcpu" sh -c "find '$card' -name '*.avi' -print0 | xargs -0 cat > /dev/null"; t1=$(now)
  cats+=("$(awk "BEGIN{print $t1 - $t0}")"); catcpu+=("$(cat "$work/catcpu")")
  t0=$(now); cpu "$work/ourcpu" sh -c "'$BBV_BIN' --card '$card' --check > '$work/out' 2>/dev/null" || { tail -3 "$work/out"; echo "check failed" >&2; exit 1; }; t1=$(now)
  ours+=("$(awk "BEGIN{print $t1 - $t0}")"); ourcpu+=("$(cat "$work/ourcpu")")
done
ok=$(grep -c $'\tok\t' "$work/out" || true)
[ "$ok" = "$count" ] || { echo "expected $count ok, got $ok" >&2; tail -3 "$work/out"; exit 1; }
c=$(printf '%s\n' "${cats[@]}" | median); o=$(printf '%s\n' "${ours[@]}" | median)
echo "check: $count recordings, $((bytes / 1048576)) MiB: check ${o} s, cat ${c} s (median of 5)"
oc=$(printf '%s\n' "${ourcpu[@]}" | median); cc=$(printf '%s\n' "${catcpu[@]}" | median)
echo "check: CPU ${oc} s, cat's ${cc} s (user + system, median of 5)"
awk "BEGIN{printf \"check (cpu): ratio=%.3f\n\", $oc / ($cc > 0 ? $cc : 0.001)}"
awk "BEGIN{printf \"check: ratio=%.3f\n\", $o / $c}"
