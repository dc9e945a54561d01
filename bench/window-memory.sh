#!/usr/bin/env bash
# Peak memory of the real main window (offscreen) playing the 60 s two-channel demo recording
# with the map page loaded: the resident (RSS) and proportional (PSS, shared pages split among
# the processes that map them) set sizes of the viewer and of every web engine process it
# started, summed every 200 ms. Reference: the peak RSS of headless play of the same recording
# (play-memory) in the same session.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "window-memory: ratio=X" = the window's peak PSS (all processes) / headless play's peak RSS.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/play-common.inc"
source "$here/window-common.inc"

window_once --sample-ms 200
printf '%s\n' "$WIN_LINE"
printf 'window with map: peak PSS %d kB, peak RSS %d kB (viewer + %d web engine processes)\n' \
  "$WIN_PEAK_PSS_KB" "$WIN_PEAK_RSS_KB" "$WIN_ENGINE_PROCESSES"
map_pss=$WIN_PEAK_PSS_KB
[ "$map_pss" -gt 0 ] || { echo "no memory figures sampled" >&2; exit 1; }
window_once --sample-ms 200 --no-map
printf 'window without map: peak PSS %d kB, peak RSS %d kB\n' "$WIN_PEAK_PSS_KB" "$WIN_PEAK_RSS_KB"
nomap_pss=$WIN_PEAK_PSS_KB
play_once
printf 'headless play: peak RSS %d kB\n' "$PLAY_RSS_KB"
awk -v a="$nomap_pss" -v b="$PLAY_RSS_KB" 'BEGIN { printf "without map: ratio=%.2f\n", a / b }'
awk -v a="$map_pss" -v b="$PLAY_RSS_KB" 'BEGIN { printf "window-memory: ratio=%.2f\n", a / b }'
