#!/usr/bin/env python3
"""The telemetry export's files of every recording of a small demo card, read by other programs:
gpsbabel reads each GPX with one track point per valid fix of the recording, at the fixes the
recording holds; xmllint finds it well-formed; Python's csv module reads the CSV into one row per
record with the numbers the recording holds. The GPS sentences are read from the recording's bytes
here, not by the viewer's code. Run under a decimal-comma locale when one is installed.

usage: telemetry_export_files.py BLACKBOX_VIEWER
"""
import csv
import datetime
import math
import os
import re
import subprocess
import sys
import tempfile

viewer = sys.argv[1]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def comma_locale():
    names = run(["locale", "-a"]).stdout.split()
    for n in names:
        if n.lower() in ("de_de.utf8", "de_de.utf-8"):
            return n
    return None


def degrees(field, hemisphere):
    v = float(field) / 100.0
    whole = math.trunc(v)
    d = whole + (v - whole) * 100.0 / 60.0
    return -d if hemisphere in ("S", "W") else d


def sentences(path):
    """The RMC sentences stored in a recording, in file order, each as a dict."""
    data = open(path, "rb").read()
    out = []
    for m in re.finditer(rb"G.GPRMC,[^*\x00]*\*[0-9A-F]{2}", data):
        f = m.group(0).decode("ascii").split(",")
        hhmmss, date = f[1], f[9]
        utc = datetime.datetime(2000 + int(date[4:6]), int(date[2:4]), int(date[0:2]), int(hhmmss[0:2]),
                                int(hhmmss[2:4]), int(hhmmss[4:6]), tzinfo=datetime.timezone.utc)
        s = {"valid": f[2] == "A", "utc": utc, "lat": None, "lon": None, "kmh": None}
        if f[3] and f[5]:
            s["lat"], s["lon"] = degrees(f[3], f[4]), degrees(f[5], f[6])
            s["valid"] = s["valid"] and abs(s["lat"]) <= 90 and abs(s["lon"]) <= 180
        elif s["valid"]:
            s["lat"], s["lon"] = 0.0, 0.0  # the viewer reads empty fields as 0
        if f[7]:
            s["kmh"] = float(f[7]) * 1.852
        out.append(s)
    return out


def iso(t):
    return t.strftime("%Y-%m-%dT%H:%M:%SZ")


work = tempfile.mkdtemp(prefix="bbv_telemetry_files_")
card = os.path.join(work, "card")
out = os.path.join(work, "out 'files' \"x\"")
made = run([viewer, "--make-demo-card", card, "--small"])
if made.returncode != 0:
    sys.exit("demo card: " + made.stderr)
recordings = {}
for kind in ("REC", "EVENT", "PARKING", "MANUAL"):
    for name in sorted(os.listdir(os.path.join(card, kind))):
        if name.endswith(".avi"):
            recordings[name] = os.path.join(card, kind, name)
check(len(recordings) >= 8, "demo card recordings: %d" % len(recordings))

env = dict(os.environ)
loc = comma_locale()
if loc:
    env["LC_ALL"] = loc
else:
    print("(no decimal-comma locale installed: run in the C locale)")
exported = run([viewer, "--card", card, "--export-telemetry", *recordings, "--to", out], env=env)
check(exported.returncode == 0, "export exit %d: %s" % (exported.returncode, exported.stderr))
check(exported.stderr == "", "export stderr: " + exported.stderr)
expected_files = sorted(n[:-4] + ext for n in recordings for ext in (".csv", ".gpx"))
check(sorted(os.listdir(out)) == expected_files, "files: %s" % sorted(os.listdir(out)))

style = os.path.join(work, "points.style")
with open(style, "w") as f:
    f.write('FIELD_DELIMITER COMMA\nRECORD_DELIMITER NEWLINE\nBADCHARS COMMA\n'
            'IFIELD LAT_DECIMAL, "", "%.9f"\nIFIELD LON_DECIMAL, "", "%.9f"\nIFIELD ISO_TIME, "", "%s"\n')

without_fix = 0
for name, path in recordings.items():
    base = os.path.join(out, name[:-4])
    stored = sentences(path)
    valid = [s for s in stored if s["valid"]]
    check(len(stored) > 0, name + ": no sentences found in the recording")

    lint = run(["xmllint", "--noout", base + ".gpx"])
    check(lint.returncode == 0, name + ": xmllint: " + lint.stderr)
    babel = run(["gpsbabel", "-t", "-i", "gpx", "-f", base + ".gpx", "-o", "xcsv,style=" + style, "-F", "-"])
    check(babel.returncode == 0, name + ": gpsbabel: " + babel.stderr)
    points = [line.split(",") for line in babel.stdout.splitlines() if line.strip()]
    check(len(points) == len(valid), "%s: %d track points for %d valid fixes" % (name, len(points), len(valid)))
    for i, (p, s) in enumerate(zip(points, valid)):
        check(abs(float(p[0]) - s["lat"]) < 1e-6 and abs(float(p[1]) - s["lon"]) < 1e-6,
              "%s point %d: %s,%s for %.9f,%.9f" % (name, i, p[0], p[1], s["lat"], s["lon"]))
        check(p[2] == iso(s["utc"]), "%s point %d: time %s for %s" % (name, i, p[2], iso(s["utc"])))
    if not valid:
        without_fix += 1
        check(name + ": " in exported.stdout and "no valid GPS fix: the track has no points" in
              [l for l in exported.stdout.splitlines() if (" " + name + ": ") in l][0],
              name + ": no line says the track has no points: " + exported.stdout)

    with open(base + ".csv", newline="") as f:
        rows = list(csv.reader(f))
    check(rows[0] == ["offset_ms", "kind", "utc_time", "latitude", "longitude", "speed_kmh", "valid",
                      "x", "y", "z"], name + ": header " + repr(rows[0]))
    body = rows[1:]
    gps = [r for r in body if r[1] == "gps"]
    gsensor = [r for r in body if r[1] == "gsensor"]
    check(len(gps) + len(gsensor) == len(body), name + ": rows of another kind")
    check(all(len(r) == 10 for r in body), name + ": a row without 10 fields")
    offsets = [int(r[0]) for r in body]
    check(offsets == sorted(offsets), name + ": offsets not in file order")
    # The demo camera writes ten G-sensor samples a second and one fix a second.
    check(len(gps) == len(stored), "%s: %d gps rows for %d sentences" % (name, len(gps), len(stored)))
    check(len(gsensor) == 10 * len(stored), "%s: %d gsensor rows for %d s" % (name, len(gsensor), len(stored)))
    for i, (r, s) in enumerate(zip(gps, stored)):
        check(r[2] == iso(s["utc"]), "%s gps row %d: time %s for %s" % (name, i, r[2], iso(s["utc"])))
        check(r[6] == ("1" if s["valid"] else "0"), "%s gps row %d: valid %s" % (name, i, r[6]))
        if s["lat"] is None:
            check(r[3] == "" and r[4] == "", "%s gps row %d: a position without one stored" % (name, i))
        else:
            check(abs(float(r[3]) - s["lat"]) < 1e-7 and abs(float(r[4]) - s["lon"]) < 1e-7,
                  "%s gps row %d: %s,%s for %.9f,%.9f" % (name, i, r[3], r[4], s["lat"], s["lon"]))
        if s["kmh"] is not None:
            check(abs(float(r[5]) - s["kmh"]) < 0.01, "%s gps row %d: speed %s for %.3f" % (name, i, r[5], s["kmh"]))
    for r in gsensor:
        check(r[2:7] == [""] * 5 and all(-127 <= int(v) <= 128 for v in r[7:10]), name + ": gsensor row " + repr(r))
    # The same fixes in both files.
    csv_points = [(float(r[3]), float(r[4])) for r in gps if r[6] == "1"]
    check(len(csv_points) == len(points) and all(abs(a[0] - float(b[0])) < 1e-6 and abs(a[1] - float(b[1])) < 1e-6
                                                  for a, b in zip(csv_points, points)),
          name + ": the CSV's valid fixes are not the GPX's points")

check(without_fix >= 1, "the demo card has a recording without a valid fix")
if failures:
    print("\n".join(failures[:40]))
    print("%d failures; files in %s" % (len(failures), work))
    sys.exit(1)
subprocess.run(["rm", "-rf", work])
print("telemetry export files of %d recordings read back by gpsbabel, xmllint and csv" % len(recordings))
