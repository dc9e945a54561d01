#!/usr/bin/env bash
# Demo card generation on two cores: `blackbox-viewer --make-demo-card` under taskset -c 0,1
# (the full card: 480 s of 1280x720 front and 420 s of 640x360 rear video, sound, telemetry),
# against FFmpeg encoding the same number of frames of the same sizes from its own test
# pattern with libx264 ultrafast at the same rates, also on cores 0 and 1. RUNS (3) each,
# alternately; the best run of each counts. The card must take under 60 s.
# Last line: "demo_card: ratio=X" = our time / FFmpeg's.
set -euo pipefail
: "${BBV_ROOT:=$(cd "$(dirname "$0")/.." && pwd)}"
: "${BUILD_DIR:=build}"
: "${BBV_BIN:=$BBV_ROOT/$BUILD_DIR/blackbox-viewer}"
RUNS=${RUNS:-3}
CORES=${CORES:-0,1}
command -v ffmpeg >/dev/null || { echo "ffmpeg not found (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
best_ours=""
best_ref=""
x264="keyint=24:min-keyint=24:scenecut=0:bframes=0"
for i in $(seq 1 "$RUNS"); do
  rm -rf "$work/card"
  t0=$(now)
  taskset -c "$CORES" "$BBV_BIN" --make-demo-card "$work/card" >/dev/null
  t1=$(now)
  taskset -c "$CORES" ffmpeg -nostdin -hide_banner -loglevel error \
    -f lavfi -i testsrc2=size=1280x720:rate=30:duration=480 \
    -c:v libx264 -preset ultrafast -b:v 2000k -x264-params "$x264" -f null - &
  taskset -c "$CORES" ffmpeg -nostdin -hide_banner -loglevel error \
    -f lavfi -i testsrc2=size=640x360:rate=30:duration=420 \
    -c:v libx264 -preset ultrafast -b:v 480k -x264-params "$x264" -f null - &
  wait
  t2=$(now)
  ours=$(echo "$t1 - $t0" | bc -l)
  ref=$(echo "$t2 - $t1" | bc -l)
  printf 'run %d: card %.2f s  ffmpeg %.2f s\n' "$i" "$ours" "$ref"
  if [ -z "$best_ours" ] || [ "$(echo "$ours < $best_ours" | bc -l)" = 1 ]; then best_ours=$ours; fi
  if [ -z "$best_ref" ] || [ "$(echo "$ref < $best_ref" | bc -l)" = 1 ]; then best_ref=$ref; fi
done
size=$(du -sb "$work/card" | cut -f1)
count=$(find "$work/card" -name '*.avi' | wc -l)
printf 'card: %d recordings, %.1f MB\n' "$count" "$(echo "$size / 1000000" | bc -l)"
printf 'best: card %.2f s (budget 60 s: %.2f), ffmpeg %.2f s\n' "$best_ours" \
  "$(echo "$best_ours / 60" | bc -l)" "$best_ref"
printf 'demo_card: ratio=%.3f\n' "$(echo "$best_ours / $best_ref" | bc -l)"
