#!/usr/bin/env bash
# CPU time of real-time headless play: a two-channel 60 s demo recording played by
# `blackbox-viewer --play NAME --headless` (card parser, engine, renderer into 640x360 and
# 320x180 panes, sound on the null device unless BLACKBOX_AUDIO says otherwise), against
# `ffmpeg -re -threads 1` decoding both video streams of the same file at their native rate and
# scaling them to 640x360 (fast bilinear) and 320x180 BGR24. Both report user+sys time of their
# own process (getrusage; ffmpeg's -benchmark). RUNS (5) each, alternating; the median of each
# counts (not the best: one lucky run says little about what a user's machine spends).
# Beside it, two references without a filter graph, once each: `ffmpeg -re -f null` decoding
# both streams (no scaling), and two mpv --vo=null playing one channel each in real time.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "play-cpu: ratio=X" = our CPU time / FFmpeg's (with the scaling).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/play-common.inc"
RUNS=${RUNS:-5}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours=() refs=()
for i in $(seq 1 "$RUNS"); do
  play_once
  ref_ms=$(ffmpeg_cpu_ms)
  printf 'run %d: ours %d ms CPU (%s; wall %s ms)  ffmpeg %d ms CPU\n' "$i" "$PLAY_CPU_MS" "$PLAY_LINE_SHORT" \
    "$PLAY_WALL_MS" "$ref_ms"
  ours+=("$PLAY_CPU_MS")
  refs+=("$ref_ms")
done
decode_ms=$(ffmpeg_decode_cpu_ms)
mpv_ms=$(mpv_null_pair_cpu_ms)
m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_ref=$(printf '%s\n' "${refs[@]}" | median)
printf 'recording: %s (60 s, 1280x720 + 640x360)\n' "$PLAY_NAME"
printf 'median of %d: ours %d ms, ffmpeg %d ms CPU\n' "$RUNS" "$m_ours" "$m_ref"
printf 'without a filter graph: ffmpeg -f null %d ms, two mpv --vo=null %d ms CPU\n' "$decode_ms" "$mpv_ms"
awk -v a="$m_ours" -v b="$decode_ms" 'BEGIN { printf "against ffmpeg -f null (decoding only): ratio=%.2f\n", a / b }'
awk -v a="$m_ours" -v b="$mpv_ms" 'BEGIN { printf "against two mpv --vo=null: ratio=%.2f\n", a / b }'
awk -v a="$m_ours" -v b="$m_ref" 'BEGIN { printf "play-cpu: ratio=%.2f\n", a / b }'
