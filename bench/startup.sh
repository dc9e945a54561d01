#!/usr/bin/env bash
# Start-up: milliseconds from the program's start to the window's first painted frame on the
# built-in demo card (made beforehand, once, outside the timing). Offscreen, no sound device.
# Reference: 1000 ms.
set -euo pipefail
export QT_QPA_PLATFORM=offscreen BLACKBOX_AUDIO=null
"$BBV_BIN" --bench-startup >/dev/null 2>&1 || true   # makes the demo card the first time
best=""
for run in 1 2 3 4 5; do
  line=$("$BBV_BIN" --bench-startup 2>/dev/null | grep '^startup:' | tail -1)
  echo "$line"
  ms=$(echo "$line" | sed -n 's/^startup: first paint after \([0-9]*\) ms$/\1/p')
  [ -n "$ms" ] || { echo "no first paint reported" >&2; exit 1; }
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
echo "startup: best of 5: $best ms (reference 1000 ms)"
awk "BEGIN{printf \"startup: ratio=%.3f\n\", $best / 1000}"
