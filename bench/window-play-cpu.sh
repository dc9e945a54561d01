#!/usr/bin/env bash
# CPU time of the real main window (offscreen) playing the 60 s two-channel demo recording to
# its end with the map page loaded (the G-sensor graph rebuilt once a second, the marker moved
# every 100 ms), the web engine's processes counted, against `ffmpeg -re -threads 1` decoding and
# scaling both video streams of the same file (the play-cpu reference). Also shown: the same
# window without the web engine, to tell the map's share. RUNS (1) each; the best run counts.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "window-play-cpu: ratio=X" = the window's CPU time (all processes) / FFmpeg's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/play-common.inc"
source "$here/window-common.inc"
RUNS=${RUNS:-1}

best_map="" best_nomap="" best_ref=""
for i in $(seq 1 "$RUNS"); do
  window_once
  map_ms=$WIN_CPU_MS
  printf 'run %d: window with map %d ms CPU (window %d, web engine %d in %d processes; wall %d ms)\n' "$i" \
    "$WIN_CPU_MS" "$WIN_SELF_MS" "$WIN_ENGINE_MS" "$WIN_ENGINE_PROCESSES" "$WIN_WALL_MS"
  window_once --no-map
  nomap_ms=$WIN_CPU_MS
  printf 'run %d: window without map %d ms CPU (wall %d ms)\n' "$i" "$WIN_CPU_MS" "$WIN_WALL_MS"
  ref_ms=$(ffmpeg_cpu_ms)
  printf 'run %d: ffmpeg %d ms CPU\n' "$i" "$ref_ms"
  if [ -z "$best_map" ] || [ "$map_ms" -lt "$best_map" ]; then best_map=$map_ms; fi
  if [ -z "$best_nomap" ] || [ "$nomap_ms" -lt "$best_nomap" ]; then best_nomap=$nomap_ms; fi
  if [ -z "$best_ref" ] || [ "$ref_ms" -lt "$best_ref" ]; then best_ref=$ref_ms; fi
done
printf 'recording: %s (60 s, 1280x720 + 640x360)\n' "$PLAY_NAME"
printf 'best: window with map %d ms, without map %d ms, ffmpeg %d ms CPU\n' "$best_map" "$best_nomap" "$best_ref"
awk -v a="$best_nomap" -v b="$best_ref" 'BEGIN { printf "without map: ratio=%.2f\n", a / b }'
awk -v a="$best_map" -v b="$best_ref" 'BEGIN { printf "window-play-cpu: ratio=%.2f\n", a / b }'
