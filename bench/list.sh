#!/usr/bin/env bash
# Listing cost on cards of many recordings. Each case is timed as whole processes (median of
# LIST_RUNS runs, the cases' runs interleaved so that a busy machine weighs on both sides alike):
#   small   --list of 1,000 recordings against `find DIR -name '*.avi' -printf '%s %p\n' | sort`
#           (median of LIST_SMALL_RUNS runs: a few milliseconds each, where the program's own
#           start weighs most); target: under 2 x find.
#   big     --list of 100,000 recordings (sparse files of 600 KiB over the four kind folders)
#           against `find DIR -name '*.avi' -printf '%s %p\n' | sort` on the same card;
#           target: under 1.5 x find.
#   zero    --list of a card holding 4,000 zero-size entries (each is probed by an open);
#           target: under 0.2 s.
#   export  --export of one recording of the small demo card beside 100,000 recordings against
#           the same export on the demo card alone (ten recordings); target: under 1.5 x.
#   window  filling the window's list with 10,000 recordings (what the All button does), timed
#           in the program itself; reference: 0.3 s.
# Each case prints its ratio against its target (under 1: within it); the last line is the
# worst of them: "list: ratio=X".
set -euo pipefail
: "${BBV_BIN:?run through bench/run}"
runs=${LIST_RUNS:-5}
small_runs=${LIST_SMALL_RUNS:-31}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { awk -v n="$1" 'BEGIN{printf "%.1f", n / 1e6}'; }

# Names of `count` recordings spread over the four kind folders of card $1, one path a line.
names() {
  awk -v card="$1" -v count="$2" -v year="$3" 'BEGIN {
    split("EVENT REC PARKING MANUAL", word, " ")
    for (i = 0; i < count; i++) {
      k = i % 4 + 1; n = int(i / 4)
      # one name per 7 seconds of a 28-day month, twelve months
      t = n * 7; s = t % 60; m = int(t / 60) % 60; h = int(t / 3600) % 24; d = int(t / 86400)
      printf "%s/%s/%s_%04d%02d%02d_%02d%02d%02d_%s.avi\n", card, word[k], word[k], year,
             int(d / 28) % 12 + 1, d % 28 + 1, h, m, s, (i % 2 ? "S" : "D")
    }
  }'
}
card_dirs() { mkdir -p "$1"/{REC,EVENT,PARKING,MANUAL,SETTING}; }

small="$work/small"; card_dirs "$small"
names "$small" 1000 2025 | xargs truncate -s 600K
big="$work/big"; card_dirs "$big"
names "$big" 100000 2025 | xargs truncate -s 600K
zero="$work/zero"; card_dirs "$zero"
names "$zero" 4000 2025 | xargs truncate -s 0
demo="$work/demo"
"$BBV_BIN" --make-demo-card "$demo" --small >/dev/null 2>&1
beside="$work/beside"
cp -a "$demo" "$beside"
names "$beside" 100000 2024 | xargs truncate -s 600K
src=$(ls -S "$demo"/REC/REC_*.avi | tail -n 1)
rec=$(basename "$src")
small_count=$(find "$small" -name '*.avi' | wc -l)
big_count=$(find "$big" -name '*.avi' | wc -l)
zero_count=$(find "$zero" -name '*.avi' | wc -l)
echo "cards: $small_count and $big_count recordings; $zero_count zero-size entries; export of $rec ($(stat -c %s "$src") bytes) beside $(find "$beside" -name '*.avi' | wc -l) recordings"

# One whole process: its wall time in ns on stdout; its output to $1 (checked by the caller).
# Bash's own clock, so that no process of the timer's is timed with it.
timed() {
  local out=$1; shift
  local t0 t1
  t0=${EPOCHREALTIME/./}; "$@" > "$out" 2>/dev/null; t1=${EPOCHREALTIME/./}
  echo $(((t1 - t0) * 1000))
}
small_ours=() small_find=()
find "$small" -name '*.avi' -printf '%s %p\n' | sort > /dev/null
for ((r = 1; r <= small_runs; r++)); do
  small_find+=("$(timed "$work/small-find.out" bash -c 'find "$1" -name "*.avi" -printf "%s %p\n" | sort' _ "$small")")
  small_ours+=("$(timed "$work/small-list.out" "$BBV_BIN" --card "$small" --list)")
done
[ "$(wc -l < "$work/small-list.out")" = "$small_count" ] || { echo "--list gave $(wc -l < "$work/small-list.out") rows of $small_count" >&2; exit 1; }
[ "$(wc -l < "$work/small-find.out")" = "$small_count" ] || { echo "find gave $(wc -l < "$work/small-find.out") rows" >&2; exit 1; }
m_small=$(printf '%s\n' "${small_ours[@]}" | median); m_small_find=$(printf '%s\n' "${small_find[@]}" | median)
r_small=$(awk -v o="$m_small" -v f="$m_small_find" 'BEGIN{printf "%.3f", o / f}')
echo "small: --list $(ms "$m_small") ms, find | sort $(ms "$m_small_find") ms: $r_small x find (target 2), ratio=$(awk -v r="$r_small" 'BEGIN{printf "%.3f", r / 2}')"

list_ours=() list_find=() zero_ours=() exp_beside=() exp_alone=()
find "$big" -name '*.avi' -printf '%s %p\n' | sort > /dev/null  # warm the inode cache for both
for ((r = 1; r <= runs; r++)); do
  list_find+=("$(timed "$work/find.out" bash -c 'find "$1" -name "*.avi" -printf "%s %p\n" | sort' _ "$big")")
  list_ours+=("$(timed "$work/list.out" "$BBV_BIN" --card "$big" --list)")
  zero_ours+=("$(timed "$work/zero.out" "$BBV_BIN" --card "$zero" --list)")
  rm -rf "$work/o1" "$work/o2"; mkdir -p "$work/o1" "$work/o2"
  exp_alone+=("$(timed /dev/null "$BBV_BIN" --card "$demo" --export "$rec" --to "$work/o1")")
  exp_beside+=("$(timed /dev/null "$BBV_BIN" --card "$beside" --export "$rec" --to "$work/o2")")
done
[ "$(wc -l < "$work/list.out")" = "$big_count" ] || { echo "--list gave $(wc -l < "$work/list.out") rows of $big_count" >&2; exit 1; }
[ "$(wc -l < "$work/find.out")" = "$big_count" ] || { echo "find gave $(wc -l < "$work/find.out") rows" >&2; exit 1; }
# Each zero-size entry is probed; one that the probe cannot open stays in the list (its info text
# stays empty), as the browser's rule has it.
[ "$(wc -l < "$work/zero.out")" = "$zero_count" ] || { echo "--list gave $(wc -l < "$work/zero.out") rows of $zero_count zero-size entries" >&2; exit 1; }
cmp -s "$work/o1/$rec" "$work/o2/$rec" || { echo "the two exports differ" >&2; exit 1; }

m_list=$(printf '%s\n' "${list_ours[@]}" | median); m_find=$(printf '%s\n' "${list_find[@]}" | median)
m_zero=$(printf '%s\n' "${zero_ours[@]}" | median)
m_beside=$(printf '%s\n' "${exp_beside[@]}" | median); m_alone=$(printf '%s\n' "${exp_alone[@]}" | median)
r_big=$(awk -v o="$m_list" -v f="$m_find" 'BEGIN{printf "%.3f", o / f}')
r_zero=$(awk -v o="$m_zero" 'BEGIN{printf "%.3f", o / 1e6}')
r_export=$(awk -v b="$m_beside" -v a="$m_alone" 'BEGIN{printf "%.3f", b / a}')
echo "big: --list $(ms "$m_list") ms, find | sort $(ms "$m_find") ms: $r_big x find (target 1.5), ratio=$(awk -v r="$r_big" 'BEGIN{printf "%.3f", r / 1.5}')"
echo "zero: --list $(ms "$m_zero") ms (target 200 ms), ratio=$(awk -v o="$m_zero" 'BEGIN{printf "%.3f", o / 2e8}')"
echo "export: beside 100,000 $(ms "$m_beside") ms, on the demo card $(ms "$m_alone") ms: $r_export x (target 1.5), ratio=$(awk -v r="$r_export" 'BEGIN{printf "%.3f", r / 1.5}')"

# The window's list of 10,000 recordings, timed in the program (best of 3).
win="$work/window"; card_dirs "$win"
names "$win" 10000 2026 | xargs truncate -s 600K
win_count=$(find "$win" -name '*.avi' | wc -l)
best=""
for run in 1 2 3; do
  line=$(QT_QPA_PLATFORM=offscreen "$BBV_BIN" --card "$win" --bench-list 2>/dev/null | tail -1)
  w=$(echo "$line" | sed -n 's/^list: \([0-9]*\) rows in \([0-9.]*\) ms$/\2/p')
  rows=$(echo "$line" | sed -n 's/^list: \([0-9]*\) rows.*/\1/p')
  [ "$rows" = "$win_count" ] || { echo "expected $win_count rows, got $rows" >&2; exit 1; }
  if [ -z "$best" ] || awk "BEGIN{exit !($w < $best)}"; then best=$w; fi
done
echo "window: $win_count rows in $best ms, best of 3 (reference 300 ms), ratio=$(awk -v b="$best" 'BEGIN{printf "%.3f", b / 300}')"

awk -v s="$r_small" -v a="$r_big" -v z="$m_zero" -v e="$r_export" -v w="$best" 'BEGIN {
  x = s / 2; if (a / 1.5 > x) x = a / 1.5; if (z / 2e8 > x) x = z / 2e8; if (e / 1.5 > x) x = e / 1.5; if (w / 300 > x) x = w / 300
  printf "list: ratio=%.3f\n", x
}'
