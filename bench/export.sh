#!/usr/bin/env bash
# Export speed: our card export (--export) of a two-channel recording against `ffmpeg -c copy`
# of the same streams (-map 0:v -map 0:a: both pictures and the sound, as ours writes them) and
# `cp` of the same file, warm cache, several runs, medians. Two recordings: the demo card's
# 60-second drive, and a 10-minute one (made once with bench_decode and kept beside the card),
# where start-up costs weigh little. EXPORT_LONG=0 leaves the long one out.
# Last line: "export: ratio=X" with X = ours / ffmpeg on the 10-minute recording (below 1: ours
# is faster); on the 60-second one the ratio is printed as "export (60 s): ratio=X".
# Each recording also gets the CPU time (user + system, children included, median) of our export
# against `cp` + `sync FILE` of the same file, printed as "export (LABEL, cpu vs cp+sync):
# ratio=X" (target: under 1.5). `sync FILE` flushes the copy in its own process, as our export
# flushes its file before the rename; a bare `sync` would leave that work to the kernel's
# flusher threads, whose CPU no process is charged with.
set -euo pipefail
: "${BBV_BIN:?run through bench/run}"
runs=${EXPORT_RUNS:-7}
work=${BBV_BENCH_DIR:-${TMPDIR:-/tmp}/bbv-bench-export}
card="$work/card"
out="$work/out"
mkdir -p "$work"

pick() {
  # The longest two-channel regular recording of the card (the demo card's 60-second drive).
  ls -S "$card"/REC/REC_*_D.avi 2>/dev/null | head -n 1
}

if [ -z "$(pick)" ]; then
  echo "making the demo card in $card (once)..."
  rm -rf "$card"
  "$BBV_BIN" --make-demo-card "$card" >/dev/null 2>&1
fi
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }

now() { date +%s%N; }
# CPU time (user + system, children included) of one command, in microseconds, into the file $1.
cpu() { local f=$1; shift; local TIMEFORMAT='%U %S'; { time "$@" ; } 2>"$f.time"; awk '{printf "%d\n", ($1 + $2) * 1e6}' "$f.time" > "$f"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# bench_one CARD FILE LABEL: times the three, prints the figures; sets RATIO (ours / ffmpeg).
bench_one() {
  local card=$1 src=$2 label=$3 name seconds i t0 t1
  name=$(basename "$src")
  seconds=unknown
  if command -v ffprobe >/dev/null; then
    seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$src" | cut -d. -f1)
  fi
  echo "recording ($label): $name, $(stat -c %s "$src") bytes, ${seconds} s"
  local ours=() ff=() cps=() ourcpu=() cpcpu=()
  cat "$src" >/dev/null  # warm the cache for everyone
  for i in $(seq 1 "$runs"); do
    rm -rf "$out"; mkdir -p "$out"
    t0=$(now); "$BBV_BIN" --card "$card" --export "$name" --to "$out" >/dev/null; t1=$(now)
    ours+=($(( (t1 - t0) / 1000 )))
    t0=$(now); ffmpeg -nostdin -v error -i "$src" -map 0:v -map 0:a -c copy -y "$out/ffmpeg.avi"; t1=$(now)
    ff+=($(( (t1 - t0) / 1000 )))
    t0=$(now); cp "$src" "$out/cp.avi"; t1=$(now)
    cps+=($(( (t1 - t0) / 1000 )))
    rm -f "$out/$name" "$out/cp.avi"
    cpu "$out/ourcpu" "$BBV_BIN" --card "$card" --export "$name" --to "$out" >/dev/null
    ourcpu+=("$(cat "$out/ourcpu")")
    cpu "$out/cpcpu" sh -c 'cp "$1" "$2" && sync "$2"' sh "$src" "$out/cp.avi"
    cpcpu+=("$(cat "$out/cpcpu")")
    printf 'run %d: ours %8d us   ffmpeg %8d us   cp %8d us   CPU: ours %8d us   cp+sync %8d us\n' "$i" "${ours[-1]}" \
      "${ff[-1]}" "${cps[-1]}" "${ourcpu[-1]}" "${cpcpu[-1]}"
  done
  [ -f "$out/$name" ] || { echo "our export wrote no file" >&2; exit 1; }
  ! compgen -G "$out/*.part" >/dev/null || { echo "our export left a .part file" >&2; exit 1; }
  local m_ours m_ff m_cp
  m_ours=$(printf '%s\n' "${ours[@]}" | median)
  m_ff=$(printf '%s\n' "${ff[@]}" | median)
  m_cp=$(printf '%s\n' "${cps[@]}" | median)
  echo "median ($label): ours $m_ours us, ffmpeg $m_ff us, cp $m_cp us"
  echo "output ($label): ours $(stat -c %s "$out/$name") bytes, ffmpeg $(stat -c %s "$out/ffmpeg.avi") bytes," \
    "streams: ours $(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$out/$name" | sort | uniq -c | tr -s ' \n' ' ')," \
    "ffmpeg $(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$out/ffmpeg.avi" | sort | uniq -c | tr -s ' \n' ' ')"
  awk -v o="$m_ours" -v c="$m_cp" -v l="$label" 'BEGIN { printf "ours / cp (%s): %.2f\n", l, o / c }'
  local c_ours c_cp
  c_ours=$(printf '%s\n' "${ourcpu[@]}" | median)
  c_cp=$(printf '%s\n' "${cpcpu[@]}" | median)
  echo "CPU ($label): ours $c_ours us, cp + sync $c_cp us (user + system, median)"
  awk -v o="$c_ours" -v c="$c_cp" -v l="$label" 'BEGIN { printf "export (%s, cpu vs cp+sync): ratio=%.3f\n", l, o / (c > 0 ? c : 1) }'
  RATIO=$(awk -v o="$m_ours" -v f="$m_ff" 'BEGIN { printf "%.3f", o / f }')
}

src=$(pick)
[ -n "$src" ] || { echo "no two-channel recording on the demo card" >&2; exit 1; }
bench_one "$card" "$src" "60 s"
short_ratio=$RATIO
echo "export (60 s): ratio=$short_ratio"
if [ "${EXPORT_LONG:-1}" = 0 ]; then
  echo "export: ratio=$short_ratio"
  exit 0
fi

# The 10-minute recording, on a card of its own.
long_card="$work/long-card"
long_src="$long_card/REC/REC_20140301_120000_D.avi"
if [ ! -s "$long_src" ]; then
  echo "making a 10-minute recording in $long_card (once)..."
  bench="$BBV_ROOT/$BUILD_DIR/bench/bench_decode"
  cmake --build "$BBV_ROOT/$BUILD_DIR" --target bench_decode >/dev/null 2>&1 ||
    { echo "building bench_decode failed" >&2; exit 1; }
  rm -rf "$long_card"; mkdir -p "$long_card/REC"
  "$bench" --make "$long_src.tmp" 600 >/dev/null 2>&1 || { rm -f "$long_src.tmp"; echo "making the 10-minute recording failed" >&2; exit 1; }
  mv "$long_src.tmp" "$long_src"
fi
bench_one "$long_card" "$long_src" "10 min"
echo "export: ratio=$RATIO"
