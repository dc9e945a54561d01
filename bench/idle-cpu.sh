#!/usr/bin/env bash
# Idle cost of the whole viewer process: the window (under an X server of its own, Xvfb, through
# Qt's xcb platform as on a desktop; sound on the null device unless BLACKBOX_AUDIO says
# otherwise) on a demo card,
# driven by --bench-idle through three idle states: nothing open, a recording paused after 3 s
# of play, and stopped. In each, over SECONDS (10): CPU time of all the process's threads
# (/proc/PID/task/*/schedstat) as a share of one core, and wake-ups a second (voluntary and
# involuntary context switches summed over /proc/PID/task/*/status).
# Targets: under 0.5 % of a core and under 150 wake-ups a second in every state.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "idle-cpu: ratio=X" = the largest of (CPU share / 0.5 %) and (wake-ups / 150) over
# the states: below 1 means within both targets everywhere.
set -euo pipefail
: "${BBV_BIN:?run through bench/run}"
SECONDS_PER_STATE=${SECONDS_PER_STATE:-10}
command -v Xvfb >/dev/null || { echo "Xvfb not found (scripts/install-deps.sh)" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb
export BLACKBOX_AUDIO=${BLACKBOX_AUDIO:-null}
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

work=$(mktemp -d)
pid="" xpid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# An X server on a display it picks itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
if [ -n "${BBV_DEMO_CARD:-}" ]; then
  card=$BBV_DEMO_CARD
else
  card=$work/card
  "$BBV_BIN" --make-demo-card "$card" >/dev/null 2>&1 || { echo "making the demo card failed" >&2; exit 1; }
fi
mkdir -p "$work/home"
log=$work/log
# Its own settings folder, so that the run neither reads nor changes the user's.
(cd "$work/home" && XDG_CONFIG_HOME=$work/home exec "$BBV_BIN" --card "$card" --bench-idle "$SECONDS_PER_STATE" \
  >/dev/null 2>"$log") &
pid=$!

wait_state() {
  local i
  for i in $(seq 1 1200); do
    grep -q "^bench-idle: $1\$" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; echo "the viewer ended before '$1'" >&2; exit 1; }
    sleep 0.05
  done
  echo "no '$1' from the viewer" >&2
  exit 1
}

# The viewer and its descendants (the web engine's zygote, renderer and GPU processes).
family() {
  local p=$1 c
  echo "$p"
  for c in $(pgrep -P "$p" 2>/dev/null); do family "$c"; done
}

# "CPU_NS SWITCHES" summed over the threads of the process (or, with "all", of the process and
# its descendants) now: one awk over all of them, so that the sample itself costs little.
sample() {
  local p files=()
  for p in $( [ "${1:-}" = all ] && family "$pid" || echo "$pid"); do
    files+=(/proc/"$p"/task/*/schedstat /proc/"$p"/task/*/status)
  done
  awk 'FILENAME ~ /schedstat$/ { ns += $1; next }
       /^(non)?voluntary_ctxt_switches:/ { sw += $2 }
       END { printf "%.0f %.0f\n", ns, sw }' "${files[@]}" 2>/dev/null
}

worst=0
# figures NAME NS SWITCHES WALL_NS THREADS: one line of figures; prints it, ratio last.
figures() {
  awk -v st="$1" -v ns="$2" -v sw="$3" -v wall="$4" -v nt="$5" 'BEGIN {
    cpu = 100 * ns / wall; wake = sw / (wall / 1e9);
    r = cpu / 0.5; if (wake / 150 > r) r = wake / 150;
    printf "%s: %.3f %% of a core, %.0f wake-ups/s, %d threads (ratio %.2f)\n", st, cpu, wake, nt, r }'
}
measure() {
  local state=$1 s0 s1 f0 f1 t0 t1 line r
  wait_state "$state"
  sleep 1  # let the change settle
  t0=$(date +%s%N); s0=$(sample); f0=$(sample all)
  sleep "$SECONDS_PER_STATE"
  t1=$(date +%s%N); s1=$(sample); f1=$(sample all)
  kill -0 "$pid" 2>/dev/null || { echo "the viewer ended while '$state' was measured" >&2; exit 1; }
  read -r ns0 sw0 <<<"$s0"; read -r ns1 sw1 <<<"$s1"
  read -r fns0 fsw0 <<<"$f0"; read -r fns1 fsw1 <<<"$f1"
  line=$(figures "$state" $((ns1 - ns0)) $((sw1 - sw0)) $((t1 - t0)) "$(ls /proc/"$pid"/task | wc -l)")
  echo "$line"
  # The web engine's processes (made with the map at the first open) for the record.
  figures "  with its child processes" $((fns1 - fns0)) $((fsw1 - fsw0)) $((t1 - t0)) \
    "$(for p in $(family "$pid"); do ls /proc/"$p"/task 2>/dev/null; done | wc -l)"
  r=${line##*ratio }
  r=${r%)}
  worst=$(awk -v a="$worst" -v b="$r" 'BEGIN { print (b > a ? b : a) }')
}

measure nothing-open
measure paused
measure stopped
wait_state done
wait "$pid" || { echo "the viewer failed" >&2; pid=""; exit 1; }
pid=""
echo "targets: under 0.5 % of a core and 150 wake-ups/s"
awk -v r="$worst" 'BEGIN { printf "idle-cpu: ratio=%.2f\n", r }'
