#!/usr/bin/env bash
# Decode + convert throughput of the video renderer: the front channel (1280x720 H.264) of a
# generated recording decoded and converted into a 640x360 pane, against FFmpeg doing the same
# work (single-threaded decoder, fast bilinear scaling to 640x360 BGR24) on the same file.
# Both are timed as whole processes, alternately, RUNS times each; the best run of each counts.
# Last line: "decode: ratio=X" = our frames per second / FFmpeg's.
set -euo pipefail
: "${BBV_ROOT:=$(cd "$(dirname "$0")/.." && pwd)}"
: "${BUILD_DIR:=build}"
RUNS=${RUNS:-5}
SECONDS_OF_VIDEO=${SECONDS_OF_VIDEO:-20}
bench="$BBV_ROOT/$BUILD_DIR/bench/bench_decode"
cmake --build "$BBV_ROOT/$BUILD_DIR" --target bench_decode >/dev/null 2>&1 ||
  { echo "building bench_decode failed" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg not found (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rec="$work/REC_20140301_120000_D.avi"
"$bench" --make "$rec" "$SECONDS_OF_VIDEO" 2>/dev/null
frames=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
         -of csv=p=0 "$rec")

now() { date +%s.%N; }
best_ours=""
best_ref=""
for i in $(seq 1 "$RUNS"); do
  t0=$(now)
  out=$("$bench" "$rec" 640 360 2>/dev/null | tail -n 1)
  t1=$(now)
  # The reference: the recording's front stream only (the file also holds rear video, sound
  # and text, which the renderer's benchmark does not touch either).
  ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -i "$rec" -map 0:v:0 \
    -vf scale=640:360:flags=fast_bilinear -pix_fmt bgr24 -f null -
  t2=$(now)
  ours=$(echo "$t1 - $t0" | bc -l)
  ref=$(echo "$t2 - $t1" | bc -l)
  printf 'run %d: ours %.3f s (%s)  ffmpeg %.3f s\n' "$i" "$ours" "$out" "$ref"
  if [ -z "$best_ours" ] || [ "$(echo "$ours < $best_ours" | bc -l)" = 1 ]; then best_ours=$ours; fi
  if [ -z "$best_ref" ] || [ "$(echo "$ref < $best_ref" | bc -l)" = 1 ]; then best_ref=$ref; fi
done
fps_ours=$(echo "$frames / $best_ours" | bc -l)
fps_ref=$(echo "$frames / $best_ref" | bc -l)
printf 'frames: %d (1280x720 -> 640x360 BGR24)\n' "$frames"
printf 'best: ours %.3f s = %.1f fps, ffmpeg %.3f s = %.1f fps\n' "$best_ours" "$fps_ours" "$best_ref" "$fps_ref"
printf 'decode: ratio=%.2f\n' "$(echo "$fps_ours / $fps_ref" | bc -l)"
