#!/usr/bin/env bash
# Clip export speed, warm cache, medians of several runs, on the demo card's 60-second
# two-channel drive:
#  - stream copy: our 40 s two-channel MP4 clip (H.264 copied, sound to AAC, cues, GPX) against
#    `ffmpeg -ss ... -to ... -i NAME.avi -map 0:v -map 0:a -c:v copy -c:a aac OUT.mp4` on the AVI
#    our --export wrote (target: at most 1.0x);
#  - one picture: our side-by-side clip with the telemetry drawn in against the same filter graph
#    in ffmpeg (the rear scaled to the front's height, hstack, libx264 -preset veryfast, AAC;
#    ffmpeg draws no text) (target: at most 1.2x).
# Last line: "clip: ratio=X", the larger of the two ratios (ours / ffmpeg; below 1 is faster).
set -euo pipefail
: "${BBV_BIN:?run through bench/run}"
runs=${CLIP_RUNS:-5}
work=${BBV_BENCH_DIR:-${TMPDIR:-/tmp}/bbv-bench-clip}
card="$work/card"
out="$work/out"
tool="$BBV_ROOT/$BUILD_DIR/bench/bench_clip"
[ -x "$tool" ] || (cd "$BBV_ROOT" && cmake --build "$BUILD_DIR" --target bench_clip >/dev/null)
mkdir -p "$work"
pick() { ls -S "$card"/REC/REC_*_D.avi 2>/dev/null | head -n 1; }
if [ -z "$(pick)" ]; then
  echo "making the demo card in $card (once)..."
  rm -rf "$card"
  "$BBV_BIN" --make-demo-card "$card" >/dev/null 2>&1
fi
src=$(pick)
name=$(basename "$src")
from=10 until=50
rm -rf "$out"; mkdir -p "$out"
"$BBV_BIN" --card "$card" --export "$name" --to "$out" >/dev/null
avi="$out/$name"
[ -f "$avi" ] || { echo "the AVI export wrote no file" >&2; exit 1; }
cat "$src" "$avi" >/dev/null
height=$(ffprobe -v error -select_streams v:0 -show_entries stream=height -of csv=p=0 "$avi")
echo "recording: $name, clip $from s to $until s"

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# measure LABEL OURS_ARGS... -- FFMPEG_ARGS...: sets RATIO.
measure() {
  local label=$1; shift
  local ours_args=() ff_args=() seen=0 i t0 t1
  for a in "$@"; do
    if [ "$a" = "--" ]; then seen=1; continue; fi
    if [ $seen -eq 0 ]; then ours_args+=("$a"); else ff_args+=("$a"); fi
  done
  local ours=() ff=()
  for i in $(seq 1 "$runs"); do
    rm -f "$out"/clip.* "$out"/ffmpeg.mp4
    t0=$(now); "$tool" "$card" "$name" "$out/clip.mp4" "${ours_args[@]}" >/dev/null; t1=$(now)
    ours+=($(( (t1 - t0) / 1000 )))
    t0=$(now); ffmpeg -nostdin -v error -y "${ff_args[@]}" "$out/ffmpeg.mp4"; t1=$(now)
    ff+=($(( (t1 - t0) / 1000 )))
    printf '%s run %d: ours %8d us   ffmpeg %8d us\n' "$label" "$i" "${ours[-1]}" "${ff[-1]}"
  done
  local m_ours m_ff
  m_ours=$(printf '%s\n' "${ours[@]}" | median)
  m_ff=$(printf '%s\n' "${ff[@]}" | median)
  RATIO=$(awk -v a="$m_ours" -v b="$m_ff" 'BEGIN {printf "%.2f", a / b}')
  echo "median ($label): ours $m_ours us, ffmpeg $m_ff us; sizes ours $(stat -c %s "$out/clip.mp4"), ffmpeg $(stat -c %s "$out/ffmpeg.mp4") bytes"
  echo "clip ($label): ratio=$RATIO"
}

measure "stream copy" "$from" "$until" tracks -- \
  -ss "$from" -to "$until" -i "$avi" -map 0:v -map 0:a -c:v copy -c:a aac
copy_ratio=$RATIO
measure "side by side" "$from" "$until" side-by-side overlay -- \
  -ss "$from" -to "$until" -i "$avi" -filter_complex "[0:v:1]scale=-2:${height}[r];[0:v:0][r]hstack[v]" \
  -map "[v]" -map 0:a -c:v libx264 -preset veryfast -c:a aac
sbs_ratio=$RATIO
echo "targets: stream copy <= 1.0 ($copy_ratio), side by side <= 1.2 ($sbs_ratio)"
echo "clip: ratio=$(awk -v a="$copy_ratio" -v b="$sbs_ratio" 'BEGIN {print (a > b ? a : b)}')"
