#!/usr/bin/env bash
# Frame steps in the real main window on the 60 s two-channel demo recording (1280x720 front,
# 640x360 rear, key frames every 24 frames): after 3.5 s of play, STEPS (40) presses of `.` (the
# first pauses) and as many of `,`, each timed from the key press to the paint of the new
# picture in both panes (bench_window_step), and checked to stand on the next or previous frame.
# Run offscreen and, where xvfb-run is installed, on X11 (xcb) under Xvfb.
# Targets: forward median and worst <= 30 ms, backward <= 120 ms.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "frame-step: ratio=X" = the largest of the four figures (median and worst, each
# way, on either platform) over its target (<= 1 meets them all).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/play-common.inc"
BBV_WINDOW_BIN=${BBV_STEP_BIN:-$BBV_ROOT/$BUILD_DIR/bench/bench_window_step}
source "$here/window-common.inc"
STEPS=${STEPS:-40}

ratio=0
run_step() {  # run_step LABEL COMMAND...: prints the figures and raises ratio
  local label=$1; shift
  local line
  line=$("$@" "$BBV_WINDOW_BIN" --card "$WIN_WORK/card" --play "$PLAY_NAME" --steps "$STEPS" 2>/dev/null | grep '^step:') ||
    { echo "frame steps failed ($label)" >&2; exit 1; }
  echo "$label: $line"
  local f
  f() { echo "$line" | sed -E "s/.* $1=(-?[0-9.]+).*/\1/"; }
  ratio=$(awk -v r="$ratio" -v fm="$(f forward_median_ms)" -v fw="$(f forward_worst_ms)" \
              -v bm="$(f backward_median_ms)" -v bw="$(f backward_worst_ms)" 'BEGIN {
    m = r; if (fm / 30 > m) m = fm / 30; if (fw / 30 > m) m = fw / 30
    if (bm / 120 > m) m = bm / 120; if (bw / 120 > m) m = bw / 120
    printf "%.2f", m }')
}
run_step offscreen env QT_QPA_PLATFORM=offscreen
if command -v xvfb-run >/dev/null; then
  run_step "xcb under Xvfb" env QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24'
fi
printf 'recording: %s (60 s, 1280x720 + 640x360), %d steps each way; targets: forward 30 ms, backward 120 ms\n' \
  "$PLAY_NAME" "$STEPS"
echo "frame-step: ratio=$ratio"
