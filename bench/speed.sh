#!/usr/bin/env bash
# Playback speed on the 60 s two-channel demo recording (1280x720 front, 640x360 rear), headless
# play through the real engine, renderer and the null sound device:
#  - at 4x (silent): the pace (media time the front pictures went through per wall time) within
#    10 % of 4, every picture shown, and the process's CPU time under one core (CPU / wall < 1);
#  - at 1.5x (sound at that tempo, pitch kept): the device's sound continuous (its wall time from
#    first to last byte within 2 % of the device time of the bytes it played), all the sound
#    played, and A/V (the sound played against each picture shown) within -125..+45 ms;
#  - the real window (offscreen, map page loaded) at 4x: its CPU time and its web engine's
#    under one core.
# Reference: the same at 1x, in the same session.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "speed: ratio=X" = the 4x run's CPU per wall second / the 1x run's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/play-common.inc"
source "$here/window-common.inc"

fail=0
declare -A CPU WALL
play_at() {  # play_at SPEED: prints the figures, sets LINE, ERR, CPU[SPEED], WALL[SPEED]
  local err
  err=$(mktemp)
  LINE=$("$BBV_BIN" --card "$PLAY_CARD" --play "$PLAY_NAME" --headless --speed "$1" 2>"$err") ||
    { cat "$err" >&2; rm -f "$err"; echo "headless play at $1x failed" >&2; exit 1; }
  ERR=$(cat "$err")
  rm -f "$err"
  CPU[$1]=$(echo "$ERR" | sed -nE 's/.*cpu_user_ms=([0-9]+) cpu_sys_ms=([0-9]+).*/\1 \2/p' | awk '{print $1 + $2}')
  WALL[$1]=$(echo "$LINE" | sed -E 's/.*wall_ms=([0-9]+).*/\1/')
  echo "${1}x: $LINE"
  echo "${1}x: $(echo "$ERR" | grep -E '^play: (speed|av_offset_min)' | tr '\n' ' ')cpu_ms=${CPU[$1]}"
}
field() { echo "$1" | grep -oE "(^| )$2=-?[0-9.]+" | head -n 1 | cut -d= -f2; }
check() {  # check TEXT AWK-CONDITION
  if awk "BEGIN { exit !($2) }"; then echo "  ok: $1"; else echo "  NOT MET: $1"; fail=1; fi
}

play_at 1
frames=$(field "$LINE" shown_front)

play_at 4
pace=$(field "$LINE" pace)
check "4x pace $pace within 10 % of 4" "$pace >= 3.6 && $pace <= 4.4"
check "4x every picture shown ($(field "$LINE" shown_front) of $frames)" "$(field "$LINE" shown_front) == $frames"
core=$(awk -v c="${CPU[4]}" -v w="${WALL[4]}" 'BEGIN { printf "%.2f", c / w }')
check "4x CPU $core of a core" "$core < 1"

play_at 1.5
pace=$(field "$LINE" pace)
check "1.5x pace $pace within 10 % of 1.5" "$pace >= 1.35 && $pace <= 1.65"
swall=$(field "$ERR" sound_wall_ms)
sdev=$(field "$ERR" sound_device_ms)
check "1.5x sound continuous: ${swall} ms wall for ${sdev} ms played" "$sdev > 0 && ($swall - $sdev) / $sdev < 0.02 && ($sdev - $swall) / $sdev < 0.02"
bytes=$(field "$LINE" audio_bytes)
check "1.5x all the sound played ($bytes of 960000 recorded bytes)" "$bytes >= 960000 * 0.99"
lo=$(field "$ERR" av_offset_min_ms)
hi=$(field "$(echo "$ERR" | grep '^play: av_offset_min')" av_offset_max_ms)
check "1.5x A/V from $lo to $hi ms within -125..+45" "$lo >= -125 && $hi <= 45"

window_once --speed 4
wcore=$(awk -v c="$WIN_CPU_MS" -v w="$WIN_WALL_MS" 'BEGIN { printf "%.2f", c / w }')
echo "window 4x: $WIN_LINE"
check "window 4x CPU $wcore of a core (web engine included)" "$wcore < 1"

c1=$(awk -v c="${CPU[1]}" -v w="${WALL[1]}" 'BEGIN { printf "%.3f", c / w }')
c4=$(awk -v c="${CPU[4]}" -v w="${WALL[4]}" 'BEGIN { printf "%.3f", c / w }')
printf 'recording: %s (60 s, 1280x720 + 640x360); CPU per wall second: 1x %s, 4x %s\n' "$PLAY_NAME" "$c1" "$c4"
[ "$fail" = 0 ] || echo "some targets were not met" >&2
echo "speed: ratio=$(awk -v a="$c4" -v b="$c1" 'BEGIN { printf "%.2f", a / b }')"
