#!/usr/bin/env bash
# Start-up to the first picture of a recording in the window, under an X server (Xvfb, xcb; see
# window-common.inc): from just before exec to the moment the window reports the end of the
# first paint of the front pane with a decoded picture (the window made, the map engine
# prepared as the viewer does, the recording opened and played), as bash's clock sees the line
# arrive. Reference: mpv (--vo=x11, the front channel in a 640x360 window) from exec to its
# "first video frame after restart shown". Five runs each, alternating; medians.
# BBV_DEMO_CARD=DIR reuses a demo card made earlier.
# Last line: "window-startup: ratio=X" = the window's median / mpv's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/play-common.inc"
source "$here/window-common.inc"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# until_line PATTERN CMD...: ms from exec of CMD to a line of its (merged) output that holds
# PATTERN; the rest of its output is read to its end.
until_line() {
  local pattern=$1 t0 t1="" l
  shift
  t0=$EPOCHREALTIME
  exec 3< <(exec "$@" 2>&1)
  while IFS= read -r l <&3; do
    case $l in *"$pattern"*) t1=$EPOCHREALTIME; break ;; esac
  done
  cat <&3 >/dev/null
  exec 3<&-
  [ -n "$t1" ] || return 1
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%d\n", (b - a) * 1000 }'
}
ours=() refs=()
for run in 1 2 3 4 5; do
  w=$(until_line "window: first picture" "$BBV_WINDOW_BIN" --card "$WIN_WORK/card" --play "$PLAY_NAME" --first-picture) ||
    { echo "the window showed no picture" >&2; exit 1; }
  m=$(until_line "first video frame after restart shown" mpv --no-config --no-input-terminal --msg-level=all=error,cplayer=v \
    --vo=x11 --hwdec=no "${MPV_FRONT[@]}" --frames=1 "$PLAY_FILE" </dev/null) || { echo "mpv showed no frame" >&2; exit 1; }
  echo "run $run: window $w ms, mpv $m ms"
  ours+=("$w") refs+=("$m")
done
m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_ref=$(printf '%s\n' "${refs[@]}" | median)
echo "median: window $m_ours ms to the first picture, mpv $m_ref ms to its first frame"
awk -v a="$m_ours" -v b="$m_ref" 'BEGIN { printf "window-startup: ratio=%.2f\n", a / b }'
