#!/usr/bin/env bash
# Sound pacing: SECONDS (5) of 16-bit 8 kHz sound pushed through the media clock into the sound
# output the way the playback engine pushes it, timed until the device has played it all.
# Uses the null device unless BLACKBOX_AUDIO says otherwise.
# Last line: "audio_pace: ratio=X" = wall time / sound time (1.0 is exact pacing).
set -euo pipefail
: "${BBV_ROOT:=$(cd "$(dirname "$0")/.." && pwd)}"
: "${BUILD_DIR:=build}"
SECONDS_OF_SOUND=${SECONDS_OF_SOUND:-5}
bench="$BBV_ROOT/$BUILD_DIR/bench/bench_audio_pace"
cmake --build "$BBV_ROOT/$BUILD_DIR" --target bench_audio_pace >/dev/null 2>&1 ||
  { echo "building bench_audio_pace failed" >&2; exit 1; }
out=$(BLACKBOX_AUDIO=${BLACKBOX_AUDIO:-null} "$bench" "$SECONDS_OF_SOUND")
echo "$out" | head -n -1
echo "audio_pace: $(echo "$out" | tail -n 1)"
