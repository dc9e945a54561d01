#!/usr/bin/env bash
# CPU time of real-time headless play: a two-channel 60 s demo recording played by
# `blackbox-viewer --play NAME --headless` (card parser, engine, renderer into 640x360 and
# 320x180 panes, sound on the null device unless BLACKBOX_AUDIO says otherwise), against
# `ffmpeg -re -threads 1` decoding both video streams of the same file at their native rate and
# scaling them to 640x360 (fast bilinear) and 320x180 BGR24. Both report user+sys time of their
# own process (getrusage; ffmpeg's -benchmark). RUNS (1) each; the best run of each counts.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "play-cpu: ratio=X" = our CPU time / FFmpeg's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/play-common.inc"
RUNS=${RUNS:-1}

best_ours=""
best_ref=""
for i in $(seq 1 "$RUNS"); do
  play_once
  ref_ms=$(ffmpeg_cpu_ms)
  printf 'run %d: ours %d ms CPU (%s; wall %s ms)  ffmpeg %d ms CPU\n' "$i" "$PLAY_CPU_MS" "$PLAY_LINE_SHORT" \
    "$PLAY_WALL_MS" "$ref_ms"
  if [ -z "$best_ours" ] || [ "$PLAY_CPU_MS" -lt "$best_ours" ]; then best_ours=$PLAY_CPU_MS; fi
  if [ -z "$best_ref" ] || [ "$ref_ms" -lt "$best_ref" ]; then best_ref=$ref_ms; fi
done
printf 'recording: %s (60 s, 1280x720 + 640x360)\n' "$PLAY_NAME"
printf 'best: ours %d ms, ffmpeg %d ms CPU\n' "$best_ours" "$best_ref"
awk -v a="$best_ours" -v b="$best_ref" 'BEGIN { printf "play-cpu: ratio=%.2f\n", a / b }'
