#!/usr/bin/env bash
# Peak memory of the real main window playing the 60 s two-channel demo recording under an X
# server (Xvfb, xcb; see window-common.inc) with the map page loaded: the proportional set size
# (PSS: shared pages split among the processes that map them) of the viewer and of every web
# engine process it started, summed every 200 ms; against the PSS of the two mpv processes
# (--vo=x11, one a channel, windows of the panes' sizes) summed the same way. Also shown: the
# window without the web engine, and the RSS figures.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "window-memory: ratio=X" = the window's peak PSS (all processes) / two mpv's.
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
printf 'window without the web engine: peak PSS %d kB, peak RSS %d kB\n' "$WIN_PEAK_PSS_KB" "$WIN_PEAK_RSS_KB"
nomap_pss=$WIN_PEAK_PSS_KB
mpv_pair_once pss
printf 'two mpv --vo=x11: peak PSS %d kB\n' "$MPV_PEAK_PSS_KB"
[ "$MPV_PEAK_PSS_KB" -gt 0 ] || { echo "no memory figures sampled for mpv" >&2; exit 1; }
awk -v a="$nomap_pss" -v b="$MPV_PEAK_PSS_KB" 'BEGIN { printf "without the web engine: ratio=%.2f\n", a / b }'
awk -v a="$map_pss" -v b="$MPV_PEAK_PSS_KB" 'BEGIN { printf "window-memory: ratio=%.2f\n", a / b }'
