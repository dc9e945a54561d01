#!/usr/bin/env bash
# CPU time of the real main window playing the 60 s two-channel demo recording to its end
# under an X server (Xvfb, Qt's xcb platform; see window-common.inc), summed over the viewer
# and every web engine process it started, against two mpv processes (--vo=x11) showing the
# same two channels in windows of the panes' sizes. Three window runs: the map in its default
# place (loaded, hidden: a two-channel recording shows the rear view in the small slot), the
# map shown in the small slot, and without the web engine (the map's share). Then the idle
# cost: paused after 5 s of play with the map shown, 5 s to settle, then the whole process tree
# over 10 s. The X server's CPU is shown beside each run (not in the ratios: it draws for both).
# RUNS (1) each; the best run counts. BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Targets: map in its default place <= 1.5, shown small <= 2.0, idle paused < 0.5 % of a core.
# Last line: "window-play-cpu: ratio=X" = the window's CPU (map in its default place) / mpv's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/play-common.inc"
source "$here/window-common.inc"
RUNS=${RUNS:-1}

min() { [ -z "$1" ] || [ "$2" -lt "$1" ] && echo "$2" || echo "$1"; }
best_map="" best_small="" best_nomap="" best_ref=""
for i in $(seq 1 "$RUNS"); do
  window_once
  printf 'run %d: window, map in its default place: %d ms CPU (window %d, web engine %d in %d processes; wall %d ms; X server %d ms)\n' \
    "$i" "$WIN_CPU_MS" "$WIN_SELF_MS" "$WIN_ENGINE_MS" "$WIN_ENGINE_PROCESSES" "$WIN_WALL_MS" "$WIN_X_MS"
  best_map=$(min "$best_map" "$WIN_CPU_MS")
  window_once --map-small
  printf 'run %d: window, map shown small: %d ms CPU (window %d, web engine %d in %d processes; wall %d ms; X server %d ms)\n' \
    "$i" "$WIN_CPU_MS" "$WIN_SELF_MS" "$WIN_ENGINE_MS" "$WIN_ENGINE_PROCESSES" "$WIN_WALL_MS" "$WIN_X_MS"
  best_small=$(min "$best_small" "$WIN_CPU_MS")
  window_once --no-map
  printf 'run %d: window without the web engine: %d ms CPU (wall %d ms; X server %d ms)\n' \
    "$i" "$WIN_CPU_MS" "$WIN_WALL_MS" "$WIN_X_MS"
  best_nomap=$(min "$best_nomap" "$WIN_CPU_MS")
  mpv_pair_once
  printf 'run %d: two mpv --vo=x11: %d ms CPU (wall %d ms; X server %d ms)\n' "$i" "$MPV_CPU_MS" "$MPV_WALL_MS" "$MPV_X_MS"
  best_ref=$(min "$best_ref" "$MPV_CPU_MS")
done
window_once --map-small --idle-ms 10000
printf 'idle, paused with the map shown small: %s %% of a core (viewer and web engine, 10 s; the viewer alone %s %%)\n' \
  "$(awk -v p="$WIN_IDLE_PPM" 'BEGIN { printf "%.3f", p / 10000 }')" "$(awk -v p="$WIN_IDLE_SELF_PPM" 'BEGIN { printf "%.3f", p / 10000 }')"
printf 'recording: %s (60 s, 1280x720 + 640x360)\n' "$PLAY_NAME"
printf 'best: window %d ms (map default), %d ms (map small), %d ms (no web engine); two mpv %d ms CPU\n' \
  "$best_map" "$best_small" "$best_nomap" "$best_ref"
awk -v a="$best_nomap" -v b="$best_ref" 'BEGIN { printf "without the web engine: ratio=%.2f\n", a / b }'
awk -v a="$best_small" -v b="$best_ref" 'BEGIN { printf "map shown small: ratio=%.2f (target 2.0)\n", a / b }'
awk -v p="$WIN_IDLE_PPM" 'BEGIN { printf "idle paused, map shown: ratio=%.2f (of the 0.5 %% target)\n", p / 5000 }'
awk -v a="$best_map" -v b="$best_ref" 'BEGIN { printf "window-play-cpu: ratio=%.2f\n", a / b }'
