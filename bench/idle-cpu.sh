#!/usr/bin/env bash
# Idle cost of the whole viewer process: the window (offscreen unless QT_QPA_PLATFORM says
# otherwise, sound on the null device unless BLACKBOX_AUDIO says otherwise) on a demo card,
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
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export BLACKBOX_AUDIO=${BLACKBOX_AUDIO:-null}
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

work=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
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

# "CPU_NS SWITCHES" summed over the process's threads now.
sample() {
  local ns=0 sw=0 t a b
  for t in /proc/"$pid"/task/*; do
    a=$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null || echo 0)
    b=$(awk '/^(non)?voluntary_ctxt_switches:/ { s += $2 } END { print s + 0 }' "$t/status" 2>/dev/null || echo 0)
    ns=$((ns + a)); sw=$((sw + b))
  done
  echo "$ns $sw"
}

worst=0
measure() {
  local state=$1 s0 s1 t0 t1
  wait_state "$state"
  sleep 1  # let the change settle
  t0=$(date +%s%N); s0=$(sample)
  sleep "$SECONDS_PER_STATE"
  t1=$(date +%s%N); s1=$(sample)
  read -r ns0 sw0 <<<"$s0"
  read -r ns1 sw1 <<<"$s1"
  local line
  line=$(awk -v ns=$((ns1 - ns0)) -v sw=$((sw1 - sw0)) -v wall=$((t1 - t0)) -v st="$state" \
    -v nt="$(ls /proc/"$pid"/task | wc -l)" 'BEGIN {
    cpu = 100 * ns / wall; wake = sw / (wall / 1e9);
    r = cpu / 0.5; if (wake / 150 > r) r = wake / 150;
    printf "%s: %.3f %% of a core, %.0f wake-ups/s, %d threads (ratio %.2f)\n", st, cpu, wake, nt, r }')
  echo "$line"
  local r=${line##*ratio }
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
