#!/usr/bin/env bash
# Cost of the open magnifier: the whole viewer process under an X server of its own (Xvfb,
# 1600 x 1000) on a demo card with the driving recordings listed, CPU time of all its threads
# (/proc/PID/task/*/schedstat) over SECONDS (10) as a share of one core, first with no
# magnifier (the reference), then with the magnifier open and the pointer over the list.
# Target: the magnifier adds under 5 % of a core.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "zoom-cpu: ratio=X" = (open - reference) / 5 %: below 1 means within the target.
set -euo pipefail
: "${BBV_BIN:?run through bench/run}"
MEASURE_SECONDS=${SECONDS_PER_STATE:-10}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "zoom-cpu needs Xvfb and xdotool" >&2; exit 1; }
export BLACKBOX_AUDIO=${BLACKBOX_AUDIO:-null}
export QT_QPA_PLATFORM=xcb
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

work=$(mktemp -d)
pid="" xpid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if [ -n "${BBV_DEMO_CARD:-}" ]; then
  card=$BBV_DEMO_CARD
else
  card=$work/card
  "$BBV_BIN" --make-demo-card "$card" >/dev/null 2>&1 || { echo "making the demo card failed" >&2; exit 1; }
fi

# An X server on the first free display number it finds.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

mkdir -p "$work/home"
# Its own settings folder, so that the run neither reads nor changes the user's.
(cd "$work/home" && XDG_CONFIG_HOME=$work/home exec "$BBV_BIN" --card "$card" >/dev/null 2>"$work/log") &
pid=$!

# The main window: the largest of the process's windows.
win=""
for _ in $(seq 1 400); do
  kill -0 "$pid" 2>/dev/null || { cat "$work/log" >&2; echo "the viewer ended" >&2; exit 1; }
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    g=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ { split($2, a, "x"); print a[1] }')
    [ "${g:-0}" -ge 900 ] && win=$w
  done
  [ -n "$win" ] && break
  sleep 0.05
done
[ -n "$win" ] || { echo "no main window" >&2; exit 1; }
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }

sample() {
  local ns=0 t a
  for t in /proc/"$pid"/task/*; do
    a=$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null || echo 0)
    ns=$((ns + a))
  done
  echo "$ns"
}
# CPU share of one core, in percent, over MEASURE_SECONDS.
measure() {
  local t0 t1 n0 n1
  t0=$(date +%s%N); n0=$(sample)
  sleep "$MEASURE_SECONDS"
  t1=$(date +%s%N); n1=$(sample)
  awk -v ns=$((n1 - n0)) -v wall=$((t1 - t0)) 'BEGIN { printf "%.3f", 100 * ns / wall }'
}

click 682 50      # the driving recordings
sleep 0.5
xdotool mousemove --window "$win" 760 110   # over the list
sleep 1
closed=$(measure)
echo "no magnifier: $closed % of a core"

click 441 481     # the zoom button
zoom=""
for _ in $(seq 1 100); do
  zoom=$(xdotool search --onlyvisible --pid "$pid" --name '^Zoom$' 2>/dev/null | head -n1 || true)
  [ -n "$zoom" ] && break
  sleep 0.05
done
[ -n "$zoom" ] || { echo "the magnifier did not open" >&2; exit 1; }
xdotool mousemove --window "$win" 760 110
sleep 1
open=$(measure)
echo "magnifier open: $open % of a core"
kill -0 "$pid" 2>/dev/null || { echo "the viewer ended during the run" >&2; exit 1; }
awk -v o="$open" -v c="$closed" 'BEGIN {
  d = o - c; printf "the magnifier adds %.3f %% of a core (target: under 5 %%)\n", d
  printf "zoom-cpu: ratio=%.2f\n", d / 5 }'
