#!/usr/bin/env bash
# Filling the recording list with 10,000 recordings of a generated card (what the All button
# does: list, size filter, sort newest first, one row each). The recordings are sparse copies of
# 512 KiB and more (the list reads names and sizes only); only the listing is timed, in the
# program itself. Reference: 0.3 s.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
card="$work/card"
mkdir -p "$card"/{REC,EVENT,PARKING,MANUAL,SETTING}
folders=(EVENT REC PARKING MANUAL)
words=(EVENT REC PARKING MANUAL)
n=0
for kind in 0 1 2 3; do
  dir="$card/${folders[$kind]}"
  word=${words[$kind]}
  for ((i = 0; i < 2500; i++)); do
    day=$(( i / 100 + 1 )); hh=$(( (i / 60) % 24 )); mm=$(( i % 60 ))
    printf -v name '%s_202612%02d_%02d%02d%02d_%s.avi' "$word" $(( day % 28 + 1 )) $hh $mm $kind "$([ $((i % 2)) -eq 0 ] && echo D || echo S)"
    echo "$dir/$name"
    n=$((n + 1))
  done
done | xargs truncate -s 600K
count=$(find "$card" -name '*.avi' | wc -l)
best=""
for run in 1 2 3; do
  line=$(QT_QPA_PLATFORM=offscreen "$BBV_BIN" --card "$card" --bench-list 2>/dev/null | tail -1)
  echo "$line"
  ms=$(echo "$line" | sed -n 's/^list: \([0-9]*\) rows in \([0-9.]*\) ms$/\2/p')
  rows=$(echo "$line" | sed -n 's/^list: \([0-9]*\) rows.*/\1/p')
  [ "$rows" = "$count" ] || { echo "expected $count rows, got $rows" >&2; exit 1; }
  if [ -z "$best" ] || awk "BEGIN{exit !($ms < $best)}"; then best=$ms; fi
done
echo "list: $count recordings, best of 3: $best ms (reference 300 ms)"
awk "BEGIN{printf \"list: ratio=%.3f\n\", $best / 300}"
