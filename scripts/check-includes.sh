#!/usr/bin/env bash
# Checks that the product's folders only include downwards, and that no two source units
# include each other round a circle.
#
#   scripts/check-includes.sh [ROOT]     (ROOT: the repository root, by default this one)
#
# Order, lowest first (README "Layout"); a folder may include its own files and those of the
# folders below it, and a folder of the same level:
#   platform < media < device < output < demo < resources < telemetry_view = skin < mainwnd
#   < cli = tools
# tests/, bench/, fuzz/ may include anything and are not checked. Includes are written from the
# repository root ("media/CKWOMediaPlayer.h"), so the first part of the path names the folder.
#
# A unit is a file pair: X.h with X.cpp (and X_Part.cpp, a part of X's class). Unit A needs unit
# B when a file of A includes B's header; a circle of such needs is reported with one include
# of each step.
#
# Every offence is printed as FILE:LINE: message; the exit status is 1 when there is any, 2 when
# the check could not run.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
[ -d "$root" ] || { echo "check-includes: $root is not a folder" >&2; exit 2; }
command -v python3 >/dev/null || { echo "check-includes: python3 is needed" >&2; exit 2; }
exec python3 - "$root" <<'PY'
import os, re, subprocess, sys

root = sys.argv[1]
LEVELS = {
    "platform": 0, "media": 1, "device": 2, "output": 3, "demo": 4, "resources": 5,
    "telemetry_view": 6, "skin": 6, "mainwnd": 7, "cli": 8, "tools": 8,
}
UNCHECKED = {"tests", "bench", "fuzz", "docs", "scripts"}
SOURCE = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

def checked(path):
    top = path.split("/", 1)[0]
    return "/" in path and path.endswith(SOURCE) and not top.startswith(".") \
        and not top.startswith("build") and top not in UNCHECKED

def product_files():
    # In a git checkout: the files git knows or would add (what .gitignore leaves out, such as
    # build trees, is not ours); elsewhere every file under the root.
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], capture_output=True, check=True)
        inside = subprocess.run(["git", "-C", root, "rev-parse", "--show-prefix"],
                                capture_output=True, check=True, text=True).stdout.strip()
        if inside == "":
            return sorted(f for f in listed.stdout.decode("utf-8", "replace").split("\0")
                          if f and checked(f) and os.path.isfile(os.path.join(root, f)))
    except (OSError, subprocess.CalledProcessError):
        pass
    out = []
    for top in sorted(os.listdir(root)):
        full = os.path.join(root, top)
        if not os.path.isdir(full) or top.startswith(".") or top.startswith("build") \
                or top in UNCHECKED:
            continue
        for d, subdirs, files in os.walk(full):
            subdirs[:] = sorted(s for s in subdirs if not s.startswith("."))
            for f in sorted(files):
                if f.endswith(SOURCE):
                    out.append(os.path.relpath(os.path.join(d, f), root).replace(os.sep, "/"))
    return out

def unit_of(path):
    stem, _ = os.path.splitext(path)
    return stem

problems = []
files = product_files()
known = set(files)
unknown_folders = {}
needs = {}  # unit -> {unit: (file, line)}
for path in files:
    top = path.split("/", 1)[0]
    if top not in LEVELS:
        unknown_folders.setdefault(top, path)
        continue
    try:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as fh:
            lines = fh.readlines()
    except OSError as e:
        print(f"check-includes: {path}: {e.strerror}", file=sys.stderr)
        sys.exit(2)
    for number, text in enumerate(lines, 1):
        m = INCLUDE.match(text)
        if not m:
            continue
        target = m.group(1)
        target_top = target.split("/", 1)[0] if "/" in target else None
        if target_top in LEVELS and LEVELS[target_top] > LEVELS[top]:
            problems.append(f'{path}:{number}: #include "{target}": {top}/ may not include '
                            f'{target_top}/ (a folder above it)')
        if target in known:
            a, b = unit_of(path), unit_of(target)
            if a != b:
                needs.setdefault(a, {}).setdefault(b, (path, number, target))

for top, path in sorted(unknown_folders.items()):
    problems.append(f"{path}:1: {top}/ has no place in the folder order "
                    f"(scripts/check-includes.sh and README \"Layout\")")

# A file X_Part.cpp belongs to the unit X where X.h exists: fold such units into their owner.
headers = {unit_of(f) for f in files if f.endswith((".h", ".hpp"))}
def owner(unit):
    base = unit
    while "_" in os.path.basename(base):
        base = base.rsplit("_", 1)[0]
        if base in headers:
            return base
    return unit
folded = {}
for a, targets in needs.items():
    for b, where in targets.items():
        oa, ob = owner(a), owner(b)
        if oa != ob:
            folded.setdefault(oa, {}).setdefault(ob, where)

# Circles: strongly connected components (iterative Tarjan), each reported once with a
# shortest circle through its first unit.
index, low, on_stack, stack, comps = {}, {}, set(), [], []
counter = 0
for start in sorted(folded):
    if start in index:
        continue
    work = [(start, iter(sorted(folded.get(start, {}))))]
    index[start] = low[start] = counter; counter += 1
    stack.append(start); on_stack.add(start)
    while work:
        node, it = work[-1]
        advanced = False
        for nxt in it:
            if nxt not in index:
                index[nxt] = low[nxt] = counter; counter += 1
                stack.append(nxt); on_stack.add(nxt)
                work.append((nxt, iter(sorted(folded.get(nxt, {})))))
                advanced = True
                break
            if nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if advanced:
            continue
        work.pop()
        if work:
            low[work[-1][0]] = min(low[work[-1][0]], low[node])
        if low[node] == index[node]:
            comp = []
            while True:
                w = stack.pop(); on_stack.discard(w); comp.append(w)
                if w == node:
                    break
            if len(comp) > 1:
                comps.append(sorted(comp))

for comp in sorted(comps):
    members = set(comp)
    first = comp[0]
    # Breadth-first from the first unit back to itself inside the component.
    prev, queue, found = {}, [first], None
    while queue and found is None:
        nxt_queue = []
        for u in queue:
            for v in sorted(folded.get(u, {})):
                if v not in members:
                    continue
                if v == first:
                    found = u
                    break
                if v not in prev:
                    prev[v] = u
                    nxt_queue.append(v)
            if found is not None:
                break
        queue = nxt_queue
    path = [first]
    u = found
    while u != first:
        path.insert(1, u)
        u = prev[u]
    path.append(first)
    steps = []
    for a, b in zip(path, path[1:]):
        f, line, target = folded[a][b]
        steps.append(f'{f}:{line}: #include "{target}"')
    problems.append(f"{steps[0].split(': ', 1)[0]}: a circle of includes: "
                    + " -> ".join(os.path.basename(p) for p in path)
                    + "\n    " + "\n    ".join(steps))

for p in problems:
    print(p)
if problems:
    print(f"check-includes: {len(problems)} problem(s)", file=sys.stderr)
    sys.exit(1)
PY
