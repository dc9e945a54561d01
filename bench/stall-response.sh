#!/usr/bin/env bash
# The window's response to clicks while a card read stalls: the real main window (offscreen, no
# sound device, no map engine) on the small demo card, where every read of the newest driving
# recording is held for STALL_MS (20000) from its double-click on. Meanwhile the window gets the
# kind buttons, double-clicks of another row and of the stalled one, Stop, and at the end the
# close button, each as posted mouse events (bench/bench_window_stall.cpp). RUNS (1) runs.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Reference: 500 ms, the longest a click may wait. Last line: "stall-response: ratio=X" = the
# worst response time of any click over all runs / 500 ms (below 1: every click answered in time).
set -euo pipefail
: "${BBV_BIN:?run through bench/run}"
: "${BBV_STALL_BIN:=$BBV_ROOT/$BUILD_DIR/bench/bench_window_stall}"
[ -x "$BBV_STALL_BIN" ] || { echo "no $BBV_STALL_BIN (build with the window)" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export BLACKBOX_AUDIO=${BLACKBOX_AUDIO:-null}
RUNS=${RUNS:-1}
STALL_MS=${STALL_MS:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${BBV_DEMO_CARD:-}" ]; then
  card=$BBV_DEMO_CARD
else
  card=$work/card
  "$BBV_BIN" --make-demo-card "$card" --small >/dev/null 2>&1 || { echo "making the demo card failed" >&2; exit 1; }
fi
mkdir -p "$work/home"
worst=0
for i in $(seq 1 "$RUNS"); do
  # Its own working folder, so that the run neither reads nor changes the user's config.cfg.
  line=$(cd "$work/home" && "$BBV_STALL_BIN" --card "$card" --stall-ms "$STALL_MS" 2>"$work/err" | grep '^stall:') ||
    { cat "$work/err" >&2; echo "the stall run failed" >&2; exit 1; }
  field() { echo "$line" | sed -E "s/.* $1=([^ ]+).*/\1/"; }
  printf 'run %d: %d clicks while a read stalled %d ms (%d reads held): worst %s ms, median %s ms; event loop late by at most %s ms; closed while the read was held: %s\n' \
    "$i" "$(field clicks)" "$STALL_MS" "$(field held_reads)" "$(field worst_ms)" "$(field median_ms)" \
    "$(field worst_tick_ms)" "$(field closed_while_held)"
  echo "run $i: each click in order (ms): $(field clicks_ms)"
  worst=$(awk -v a="$worst" -v b="$(field worst_ms)" 'BEGIN { print (b > a ? b : a) }')
done
echo "stall-response: worst response $worst ms (reference 500 ms)"
awk -v w="$worst" 'BEGIN { printf "stall-response: ratio=%.3f\n", w / 500 }'
