#!/usr/bin/env bash
# Start-up on the built-in demo card (made beforehand, once, outside the timing), offscreen, no
# sound device, five runs, two figures a run:
#  - in the process: from the window executable's static initialisation (after the dynamic loader
#    has mapped Qt, the web engine and FFmpeg) to the window's first painted frame, as it reports;
#  - the whole process: from just before exec to the moment its first-paint line arrives here
#    (bash's clock, no fork in between; includes the command line's hand-over to the window's
#    executable and the dynamic loading the first figure leaves out).
# Reference: 1000 ms. Last line: "startup: ratio=X" = the median whole-process time / 1000 ms.
# First, the command line's fixed start: `--help` as a whole process (bash's clock, median of 21
# runs) and its peak resident memory (GNU time's %M), what every
# command-line mode pays before its work.
set -euo pipefail
export QT_QPA_PLATFORM=offscreen BLACKBOX_AUDIO=null
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
help_us=()
"$BBV_BIN" --help >/dev/null
for run in $(seq 21); do
  t0=${EPOCHREALTIME/./}; "$BBV_BIN" --help >/dev/null; t1=${EPOCHREALTIME/./}
  help_us+=($((t1 - t0)))
done
# GNU time's small child execs the program: the peak is the program's own (a child forked from a
# bigger process keeps that process's peak across exec).
help_rss=$(/usr/bin/time -f %M "$BBV_BIN" --help 2>&1 >/dev/null | tail -n 1)
awk -v t="$(printf '%s\n' "${help_us[@]}" | median)" -v r="$help_rss" \
  'BEGIN { printf "help: --help %.1f ms (median of 21), peak RSS %.1f MiB\n", t / 1000, r / 1024 }'
"$BBV_BIN" --bench-startup >/dev/null 2>&1 || true   # makes the demo card the first time
inproc=() whole=()
for run in 1 2 3 4 5; do
  t0=$EPOCHREALTIME
  exec 3< <(exec "$BBV_BIN" --bench-startup 2>/dev/null)
  line="" t1=""
  while IFS= read -r l <&3; do
    case $l in
      "startup: first paint after "*) t1=$EPOCHREALTIME; line=$l; break ;;
    esac
  done
  cat <&3 >/dev/null  # until the window has closed and the process has ended
  exec 3<&-
  ms=$(echo "$line" | sed -n 's/^startup: first paint after \([0-9]*\) ms$/\1/p')
  [ -n "$ms" ] && [ -n "$t1" ] || { echo "no first paint reported" >&2; exit 1; }
  w=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%d", (b - a) * 1000 }')
  echo "run $run: in the process $ms ms, whole process $w ms"
  inproc+=("$ms") whole+=("$w")
done
best=$(printf '%s\n' "${inproc[@]}" | sort -n | head -1)
m_in=$(printf '%s\n' "${inproc[@]}" | median)
m_whole=$(printf '%s\n' "${whole[@]}" | median)
best_whole=$(printf '%s\n' "${whole[@]}" | sort -n | head -1)
echo "startup: in the process best $best ms, median $m_in ms (reference 1000 ms)"
echo "startup: whole process from exec best $best_whole ms, median $m_whole ms (reference 1000 ms)"
awk -v b="$best" 'BEGIN { printf "startup (in the process, best): ratio=%.3f\n", b / 1000 }'
awk -v m="$m_whole" 'BEGIN { printf "startup: ratio=%.3f\n", m / 1000 }'
