#!/usr/bin/env bash
# Seek to the asked picture, on the demo card's 60 s two-channel recording (1280x720 front,
# 640x360 rear, key frames every 24 frames), at ten places that are not key frames (3 to 23
# frames into their groups, near the end so that each run plays little after it):
#  - ours: `--play NAME --headless --seek S` (null sound device), from the open to the first
#    front picture painted into its pane, as headless play reports it; the run fails unless
#    that picture is the frame at S;
#  - reference: mpv from Debian (--vo=null --ao=null --hr-seek=yes, one process, input IPC
#    socket): the file playing, `seek S absolute+exact` until its playback-restart event (mpv's
#    in-play seek), and, like ours, a loadfile with start=S until the first playback-restart.
#    --hr-seek-demuxer-offset=1 makes its demuxer seek to a key frame before S (without it,
#    its AVI seek lands on the key frame after S and the picture shown is not the one at S).
#    The time-pos it then reports is printed beside each figure.
# Medians over the ten places. Target: ours <= 100 ms.
# Last line: "seek: ratio=X" = our median (open + seek) / mpv's in-play seek median.
set -euo pipefail
: "${BBV_ROOT:=$(cd "$(dirname "$0")/.." && pwd)}"
source "$BBV_ROOT/bench/play-common.inc"
command -v mpv >/dev/null || { echo "mpv not found (scripts/install-deps.sh)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 not found (scripts/install-deps.sh)" >&2; exit 1; }

fps=30
# Frame numbers: groups 70 to 73 (56 s to 59.2 s), spread over the places in a group.
frames=(1683 1709 1712 1718 1732 1740 1745 1763 1767 1775)
places=()
for f in "${frames[@]}"; do
  (( f % 24 != 0 )) || { echo "frame $f is a key frame" >&2; exit 1; }
  ms=$(( (f * 1000 + fps - 1) / fps ))  # the engine's frame of ms is f
  places+=("$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))")
done

median() { sort -n | awk '{a[NR]=$1} END { if (NR % 2) print a[(NR+1)/2]; else printf "%.1f\n", (a[NR/2] + a[NR/2+1]) / 2 }'; }

ours=()
for i in "${!places[@]}"; do
  s=${places[$i]}
  err=$(mktemp)
  "$BBV_BIN" --card "$PLAY_CARD" --play "$PLAY_NAME" --headless --seek "$s" >/dev/null 2>"$err" ||
    { cat "$err" >&2; rm -f "$err"; echo "headless play with --seek $s failed" >&2; exit 1; }
  line=$(grep '^play: seek_frame=' "$err" || true)
  rm -f "$err"
  [ -n "$line" ] || { echo "no seek figures for --seek $s" >&2; exit 1; }
  want=$(echo "$line" | sed -E 's/.*seek_frame=(-?[0-9]+).*/\1/')
  got=$(echo "$line" | sed -E 's/.*first_front_frame=(-?[0-9]+).*/\1/')
  front=$(echo "$line" | sed -E 's/.*first_front_ms=(-?[0-9.]+).*/\1/')
  rear=$(echo "$line" | sed -E 's/.*first_rear_ms=(-?[0-9.]+).*/\1/')
  [ "$want" = "${frames[$i]}" ] && [ "$got" = "$want" ] ||
    { echo "--seek $s: first picture is frame $got, asked for ${frames[$i]} (engine: $want)" >&2; exit 1; }
  echo "ours: --seek $s (frame $want, $(( want % 24 )) into its group): front painted after $front ms, rear $rear ms"
  ours+=("$front")
done

mpv_out=$(python3 - "$PLAY_FILE" "${places[@]}" <<'EOF'
import json, os, socket, subprocess, sys, tempfile, time

path, places = sys.argv[1], [float(s) for s in sys.argv[2:]]
sock_path = os.path.join(tempfile.mkdtemp(), "mpv.sock")
mpv = subprocess.Popen(["mpv", "--no-config", "--idle=yes", "--vo=null", "--ao=null", "--hr-seek=yes", "--hr-seek-demuxer-offset=1",
                        "--keep-open=yes", "--really-quiet", "--input-ipc-server=" + sock_path],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(500):
        if os.path.exists(sock_path):
            break
        time.sleep(0.01)
    s = socket.socket(socket.AF_UNIX)
    s.connect(sock_path)
    f = s.makefile("rwb", buffering=0)
    req = [0]

    def send(*cmd):
        req[0] += 1
        f.write((json.dumps({"command": list(cmd), "request_id": req[0]}) + "\n").encode())
        return req[0]

    def wait(pred, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            line = f.readline()
            if not line:
                raise SystemExit("mpv went away")
            msg = json.loads(line)
            if pred(msg):
                return msg
        raise SystemExit("mpv did not answer")

    def restart(msg):
        return msg.get("event") == "playback-restart"

    def time_pos():
        rid = send("get_property", "time-pos")
        return wait(lambda m: m.get("request_id") == rid)["data"]

    # Open + seek, as ours: loadfile with start=S until the first picture.
    for p in places:
        t0 = time.monotonic()
        send("loadfile", path, "replace", "start=%.3f" % p)
        wait(restart)
        t = (time.monotonic() - t0) * 1000
        print("open %.3f %.1f %.3f" % (p, t, time_pos()))
    # In-play seek: the file plays from 50 s; each seek while it plays.
    send("loadfile", path, "replace", "start=50")
    wait(restart)
    for p in places:
        time.sleep(0.2)
        t0 = time.monotonic()
        send("seek", "%.3f" % p, "absolute+exact")
        wait(restart)
        t = (time.monotonic() - t0) * 1000
        print("seek %.3f %.1f %.3f" % (p, t, time_pos()))
        send("seek", "50", "absolute+exact")
        wait(restart)
    send("quit")
finally:
    try:
        mpv.wait(timeout=5)
    except subprocess.TimeoutExpired:
        mpv.kill()
EOF
)
mpv_open=() mpv_seek=()
while read -r kind s ms pos; do
  echo "mpv: $kind $s: picture after $ms ms (time-pos $pos)"
  if [ "$kind" = open ]; then mpv_open+=("$ms"); else mpv_seek+=("$ms"); fi
done <<< "$mpv_out"
[ ${#mpv_seek[@]} -eq ${#places[@]} ] && [ ${#mpv_open[@]} -eq ${#places[@]} ] ||
  { echo "mpv gave no figures" >&2; exit 1; }

m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_open=$(printf '%s\n' "${mpv_open[@]}" | median)
m_seek=$(printf '%s\n' "${mpv_seek[@]}" | median)
echo "seek: ours open + seek to the picture at S: median $m_ours ms (target 100 ms)"
echo "seek: mpv in-play seek: median $m_seek ms; mpv open + seek (loadfile start=S): median $m_open ms"
awk -v a="$m_ours" -v b="$m_open" 'BEGIN { printf "seek (open + seek, ours / mpv): ratio=%.3f\n", a / b }'
awk -v a="$m_ours" -v b="$m_seek" 'BEGIN { printf "seek: ratio=%.3f\n", a / b }'
