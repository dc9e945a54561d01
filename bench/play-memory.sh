#!/usr/bin/env bash
# Peak memory of real-time headless play of a two-channel 60 s demo recording (as in
# play-cpu.sh): the process's peak resident set (getrusage) against a budget of 150 MB.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "play-memory: ratio=X" = peak RSS / 150 MB (below 1 is within budget).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/play-common.inc"

play_once
printf 'recording: %s\n%s\n' "$PLAY_NAME" "$PLAY_LINE"
printf 'peak RSS: %d kB\n' "$PLAY_RSS_KB"
awk -v kb="$PLAY_RSS_KB" 'BEGIN { printf "play-memory: ratio=%.2f\n", kb * 1024 / (150 * 1024 * 1024) }'
