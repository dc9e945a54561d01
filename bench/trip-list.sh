#!/usr/bin/env bash
# Trips of a card of 100,000 recordings against --list of the same card. The card holds hard
# links to the small demo card's driving and event recordings under 100,000 names (drives of
# thirty recordings, an event in each), so that every header is a real one. Timed, each as a
# whole process the way a user runs it (median of LIST_RUNS runs):
#   list    --list of the card
#   trips   --list trips of the card (each driving recording's header; no GPS read);
#           target: under 1.5 x --list.
#   gps     --list trips --distance of the first 1,000 driving recordings, less their --list
#           trips, per member (every member's text lines are read): shown, not held to a target.
# Last line: "trip-list: ratio=X" = trips / list / 1.5. (build/bench/bench_trip_list CARD times
# the same work's parts in one process, the listing, the trips and the distances, to see where
# the time goes.)
set -euo pipefail
: "${BBV_BIN:?run through bench/run}"
runs=${LIST_RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
"$BBV_BIN" --make-demo-card "$work/demo" --small >/dev/null 2>&1
card="$work/card"
mkdir -p "$card"/{REC,EVENT,PARKING,MANUAL,SETTING}
python3 - "$work/demo" "$card" <<'PY'
import datetime, glob, os, sys
demo, card = sys.argv[1], sys.argv[2]
recs = sorted(glob.glob(demo + "/REC/*.avi")); events = sorted(glob.glob(demo + "/EVENT/*.avi"))
t = datetime.datetime(2024, 1, 1)
# each of the three driving recordings takes a third of the links, well under a file's 65,000
for i in range(97000):
    os.link(recs[i % len(recs)], card + "/REC/REC_%s_D.avi" % t.strftime("%Y%m%d_%H%M%S"))
    if i % 30 == 10:
        os.link(events[i % len(events)], card + "/EVENT/EVENT_%s_D.avi" % (t + datetime.timedelta(seconds=1)).strftime("%Y%m%d_%H%M%S"))
    t += datetime.timedelta(seconds=3 if i % 30 != 29 else 600)
PY
count=$(find "$card" -name '*.avi' | wc -l)
echo "card: $count recordings"
"$BBV_BIN" --card "$card" --list >/dev/null  # warm the inode cache
list=()
trips=()
for ((r = 1; r <= runs; r++)); do
  t0=$(now); "$BBV_BIN" --card "$card" --list > "$work/list.out"; t1=$(now)
  "$BBV_BIN" --card "$card" --list trips > "$work/trips.out"; t2=$(now)
  list+=($((t1 - t0)))
  trips+=($((t2 - t1)))
done
[ "$(wc -l < "$work/list.out")" = "$count" ] || { echo "--list gave $(wc -l < "$work/list.out") rows of $count" >&2; exit 1; }
[ "$(awk -F'\t' '{n += $4} END {print n}' "$work/trips.out")" = "$(ls "$card/REC" | wc -l)" ] ||
  { echo "--list trips does not hold every driving recording" >&2; exit 1; }
m_list=$(printf '%s\n' "${list[@]}" | median)
m_trips=$(printf '%s\n' "${trips[@]}" | median)
sub="$work/sub"
mkdir -p "$sub"/{REC,EVENT,PARKING,MANUAL,SETTING}
ls "$card/REC" | sed -n '1,1000p' | while read -r f; do ln "$card/REC/$f" "$sub/REC/$f"; done
t0=$(now); "$BBV_BIN" --card "$sub" --list trips >/dev/null; t1=$(now)
"$BBV_BIN" --card "$sub" --list trips --distance >/dev/null; t2=$(now)
gps=$(( (t2 - t1) - (t1 - t0) ))
echo "list: --list $(awk -v n="$m_list" 'BEGIN{printf "%.1f", n / 1e6}') ms; --list trips $(awk -v n="$m_trips" 'BEGIN{printf "%.1f", n / 1e6}') ms"
echo "gps: --distance adds $(awk -v g="$gps" 'BEGIN{printf "%.1f", g / 1e6}') ms for 1,000 members ($(awk -v g="$gps" 'BEGIN{printf "%.3f", g / 1e9}') ms a member)"
awk -v l="$m_list" -v t="$m_trips" 'BEGIN {
  r = t / l
  printf "trips: %.3f x --list (target 1.5)\ntrip-list: ratio=%.3f\n", r, r / 1.5
}'
