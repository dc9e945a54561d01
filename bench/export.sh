#!/usr/bin/env bash
# Export speed: our card export (--export) of the two-channel 60-second demo recording against
# `ffmpeg -c copy` and `cp` of the same file, warm cache, several runs, medians.
# Last line: "export: ratio=X" with X = ours / ffmpeg (below 1: ours is faster).
set -euo pipefail
: "${BBV_BIN:?run through bench/run}"
runs=${EXPORT_RUNS:-7}
work=${BBV_BENCH_DIR:-${TMPDIR:-/tmp}/bbv-bench-export}
card="$work/card"
out="$work/out"
mkdir -p "$work"

pick() {
  # The longest two-channel regular recording of the card (the demo card's 60-second drive).
  ls -S "$card"/REC/REC_*_D.avi 2>/dev/null | head -n 1
}

if [ -z "$(pick)" ]; then
  echo "making the demo card in $card (once)..."
  rm -rf "$card"
  "$BBV_BIN" --make-demo-card "$card" >/dev/null 2>&1
fi
src=$(pick)
[ -n "$src" ] || { echo "no two-channel recording on the demo card" >&2; exit 1; }
name=$(basename "$src")
seconds=unknown
if command -v ffprobe >/dev/null; then
  seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$src" | cut -d. -f1)
fi
echo "recording: $name, $(stat -c %s "$src") bytes, ${seconds} s"
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

ours=() ff=() cps=()
cat "$src" >/dev/null  # warm the cache for everyone
for i in $(seq 1 "$runs"); do
  rm -rf "$out"; mkdir -p "$out"
  t0=$(now); "$BBV_BIN" --card "$card" --export "$name" --to "$out" >/dev/null; t1=$(now)
  ours+=($(( (t1 - t0) / 1000 )))
  t0=$(now); ffmpeg -nostdin -v error -i "$src" -c copy -y "$out/ffmpeg.avi"; t1=$(now)
  ff+=($(( (t1 - t0) / 1000 )))
  t0=$(now); cp "$src" "$out/cp.avi"; t1=$(now)
  cps+=($(( (t1 - t0) / 1000 )))
  printf 'run %d: ours %6d us   ffmpeg %6d us   cp %6d us\n' "$i" "${ours[-1]}" "${ff[-1]}" "${cps[-1]}"
done
[ -f "$out/$name" ] || { echo "our export wrote no file" >&2; exit 1; }
! compgen -G "$out/*.part" >/dev/null || { echo "our export left a .part file" >&2; exit 1; }

m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_ff=$(printf '%s\n' "${ff[@]}" | median)
m_cp=$(printf '%s\n' "${cps[@]}" | median)
echo "median: ours $m_ours us, ffmpeg $m_ff us, cp $m_cp us"
echo "output: ours $(stat -c %s "$out/$name") bytes, ffmpeg $(stat -c %s "$out/ffmpeg.avi") bytes (ffmpeg copies one video stream)"
awk -v o="$m_ours" -v c="$m_cp" 'BEGIN { printf "ours / cp: %.2f\n", o / c }'
awk -v o="$m_ours" -v f="$m_ff" 'BEGIN { printf "export: ratio=%.3f\n", o / f }'
