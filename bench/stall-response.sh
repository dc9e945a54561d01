#!/usr/bin/env bash
# The window's response to clicks while a card read stalls: the real main window (offscreen, no
# sound device, no map engine) on the small demo card, where every read of the newest driving
# recording is held for STALL_MS (20000) from its double-click on. Meanwhile the window gets the
# kind buttons, double-clicks of another row and of the stalled one, Stop, and at the end the
# close button, each as posted mouse events (bench/bench_window_stall.cpp). Then the same stall
# during play: on the full-size demo card (its recordings are larger than the player's packet
# queue, so the reader reads on while it plays) the newest driving recording plays, its reads
# are held, and the window gets pause, seek-bar clicks, ten seconds on and back, frame steps on
# and back, the front/rear swap, the camera button, play, Stop, another row's double-click and
# the close button. RUNS (1) runs of each.
# BBV_DEMO_CARD=DIR reuses a small demo card made earlier, BBV_FULL_DEMO_CARD=DIR a full one.
# Reference: 500 ms, the longest a click may wait. Last line: "stall-response: ratio=X" = the
# worst response time of any click over all runs of both phases / 500 ms (below 1: every click
# answered in time); the lines before it give each phase's worst.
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
if [ -n "${BBV_FULL_DEMO_CARD:-}" ]; then
  fullcard=$BBV_FULL_DEMO_CARD
else
  fullcard=$work/fullcard
  "$BBV_BIN" --make-demo-card "$fullcard" >/dev/null 2>&1 || { echo "making the full demo card failed" >&2; exit 1; }
fi
mkdir -p "$work/home"
worst=0
field() { echo "$line" | sed -E "s/.* $1=([^ ]+).*/\1/"; }
for phase in open play; do
  phaseworst=0
  [ "$phase" = open ] && phasecard=$card || phasecard=$fullcard
  for i in $(seq 1 "$RUNS"); do
    # Its own working folder, so that the run neither reads nor changes the user's config.cfg.
    line=$(cd "$work/home" && "$BBV_STALL_BIN" --card "$phasecard" --stall-ms "$STALL_MS" --during "$phase" 2>"$work/err" |
      grep '^stall:') || { cat "$work/err" >&2; echo "the stall run (during $phase) failed" >&2; exit 1; }
    printf 'during %s, run %d: %d clicks while a read stalled %d ms (%d reads held): worst %s ms, median %s ms; event loop late by at most %s ms; closed while the read was held: %s\n' \
      "$phase" "$i" "$(field clicks)" "$STALL_MS" "$(field held_reads)" "$(field worst_ms)" "$(field median_ms)" \
      "$(field worst_tick_ms)" "$(field closed_while_held)"
    echo "during $phase, run $i: each click in order (ms): $(field clicks_ms)"
    phaseworst=$(awk -v a="$phaseworst" -v b="$(field worst_ms)" 'BEGIN { print (b > a ? b : a) }')
  done
  echo "stall-response: during $phase: worst response $phaseworst ms (reference 500 ms)"
  worst=$(awk -v a="$worst" -v b="$phaseworst" 'BEGIN { print (b > a ? b : a) }')
done
echo "stall-response: worst response $worst ms (reference 500 ms)"
awk -v w="$worst" 'BEGIN { printf "stall-response: ratio=%.3f\n", w / 500 }'
