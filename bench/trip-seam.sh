#!/usr/bin/env bash
# The seams of a trip: the demo card's morning drive (five one-minute recordings, 09:15 to
# 09:20) played headless as one trip (--play NAME --trip), against one of its recordings played
# alone in the same run. Per boundary (from headless play's boundary lines): the longest wall
# time between two consecutive front pictures around it (budget: two frame periods, 67 ms at
# 30 fps), how long the device was without sound there (budget: one sound packet, 240 ms of
# the demo's 3840-byte packets), and the A/V offset's range over the pictures after it (budget:
# -125..+45 ms); the trip's peak RSS against the single recording's (budget: 1.2x).
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "trip-seam: ratio=X" = the worst of the four figures over its budget (below 1:
# every figure within its budget).
set -euo pipefail
: "${BBV_ROOT:=$(cd "$(dirname "$0")/.." && pwd)}"
: "${BUILD_DIR:=build}"
: "${BBV_BIN:=$BBV_ROOT/$BUILD_DIR/blackbox-viewer}"
export BLACKBOX_AUDIO=${BLACKBOX_AUDIO:-null}

if [ -n "${BBV_DEMO_CARD:-}" ]; then
  card=$BBV_DEMO_CARD
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  card=$work/card
  "$BBV_BIN" --make-demo-card "$card" >/dev/null 2>&1 || { echo "making the demo card failed" >&2; exit 1; }
fi
first=REC_20261225_091500_D.avi
single=REC_20261225_091700_D.avi
for name in "$first" "$single"; do
  [ -f "$card/REC/$name" ] || { echo "no $name on $card (not the demo card?)" >&2; exit 1; }
done

err=$(mktemp)
trace=$(mktemp)
cleanup() {
  rm -f "$err" "$trace"
  if [ -n "${work:-}" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

# The reference: one recording of the drive alone.
ref_line=$(BBV_AV_TRACE="$trace" "$BBV_BIN" --card "$card" --play "$single" --headless 2>"$err") ||
  { cat "$err" >&2; echo "headless play of $single failed" >&2; exit 1; }
ref_rss=$(sed -nE 's/.*max_rss_kb=([0-9]+).*/\1/p' "$err")
# Its longest wall time between consecutive pictures after the first second, and its A/V range.
ref_gap=$(awk 'NR > 1 && $2 >= 1000 { g = $1 - w; if (g > m) m = g } { w = $1 } END { printf "%.1f", m }' "$trace")
ref_av=$(sed -nE 's/.*av_offset_min_ms=(-?[0-9.]+) av_offset_max_ms=(-?[0-9.]+).*/\1 \2/p' "$err")
echo "single recording $single: $ref_line"
printf 'single: longest picture gap %s ms, A/V %s ms, peak RSS %d kB\n' "$ref_gap" "${ref_av/ / .. }" "$ref_rss"

# The trip.
out=$("$BBV_BIN" --card "$card" --play "$first" --trip --headless 2>"$err") ||
  { cat "$err" >&2; echo "headless play of the trip of $first failed" >&2; exit 1; }
trip_rss=$(sed -nE 's/.*max_rss_kb=([0-9]+).*/\1/p' "$err")
echo "$out"
total=$(echo "$out" | tail -1)
field() { echo "$total" | sed -nE "s/.* $1=(-?[0-9.]+).*/\\1/p"; }
boundaries=$(field boundaries)
[ "$boundaries" -ge 4 ] || { echo "the trip played $boundaries boundaries, not 4" >&2; exit 1; }
gap=$(field boundary_picture_gap_max_ms)
sound=$(field boundary_sound_gap_max_ms)
av_min=$(field boundary_av_min_ms)
av_max=$(field boundary_av_max_ms)
printf 'trip: %s boundaries; worst picture gap %s ms (single: %s ms), sound gap %s ms, A/V %s .. %s ms (single: %s), peak RSS %d kB (%.2fx the single)\n' \
  "$boundaries" "$gap" "$ref_gap" "$sound" "$av_min" "$av_max" "${ref_av/ / .. }" "$trip_rss" \
  "$(awk -v a="$trip_rss" -v b="$ref_rss" 'BEGIN { print a / b }')"
awk -v gap="$gap" -v sound="$sound" -v lo="$av_min" -v hi="$av_max" -v rss="$trip_rss" -v ref="$ref_rss" 'BEGIN {
  r = gap / (2000.0 / 30)
  s = sound / 240.0; if (s > r) r = s
  a = lo / -125.0; if (a > r) r = a
  a = hi / 45.0; if (a > r) r = a
  m = rss / (1.2 * ref); if (m > r) r = m
  printf "trip-seam: ratio=%.2f\n", r
}'
