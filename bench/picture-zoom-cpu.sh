#!/usr/bin/env bash
# CPU cost of a zoomed picture: the real main window (under an X server of its own, as in
# window-play-cpu; no web engine, so that only the pictures' work is compared) plays the 60 s
# two-channel demo recording to its end with both video panes at 1x, then zoomed 4x about their
# middles. Zoomed, the decoder crops the full-size picture before scaling it into the pane,
# so a zoomed picture should cost about what a whole one does.
# RUNS (1) each, alternating; the best run of each counts. BBV_DEMO_CARD=DIR reuses a demo
# card made earlier.
# Target: 4x <= 1.1 x the CPU at 1x.
# Last line: "picture-zoom-cpu: ratio=X" = the window's CPU at 4x / at 1x.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/play-common.inc"
source "$here/window-common.inc"
RUNS=${RUNS:-1}

min() { [ -z "$1" ] || [ "$2" -lt "$1" ] && echo "$2" || echo "$1"; }
best_whole="" best_zoomed=""
for i in $(seq 1 "$RUNS"); do
  window_once --no-map
  printf 'run %d: whole pictures (1x): %d ms CPU (wall %d ms; X server %d ms)\n' "$i" "$WIN_CPU_MS" "$WIN_WALL_MS" "$WIN_X_MS"
  best_whole=$(min "$best_whole" "$WIN_CPU_MS")
  window_once --no-map --zoom 4
  printf 'run %d: zoomed 4x: %d ms CPU (wall %d ms; X server %d ms)\n' "$i" "$WIN_CPU_MS" "$WIN_WALL_MS" "$WIN_X_MS"
  best_zoomed=$(min "$best_zoomed" "$WIN_CPU_MS")
done
printf 'recording: %s (60 s, 1280x720 + 640x360)\n' "$PLAY_NAME"
printf 'best: %d ms at 1x, %d ms at 4x (target: 4x <= 1.1 x 1x)\n' "$best_whole" "$best_zoomed"
awk -v a="$best_zoomed" -v b="$best_whole" 'BEGIN { printf "picture-zoom-cpu: ratio=%.2f\n", a / b }'
