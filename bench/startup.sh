#!/usr/bin/env bash
# Start-up of the demo, offscreen with openal-soft's null driver, each run
# in a fresh user folder. The game's timing switch (EMBERWICK_TIMING) prints
# monotonic marks at Main's entry, once the saved display is made (window,
# GL context, sound devices), after the main script has built its first
# screen and at the first frame shown, then ends. Three series of ten runs,
# their medians printed beside the targets:
#   "splash": a first start, to the splash's first frame (under 1 s);
#   "location 1": EMBERWICK_TIMING=location takes a fresh profile straight
#     into location 1 (first frame under 1 s, location load under 300 ms);
#   "location 2": the same with EMBERWICK_LOCATION=2, once location 2 is
#     staged.
# The load is the span from the display to the loaded mark: the game's own
# work (the main script, the screen, its pictures and sounds); the display's
# span is the system's GL and sound drivers starting, printed beside it.
set -u
build=${1:-build}
game="$build/bin/emberwick"
[ -x "$game" ] || { echo "startup: no $game"; exit 1; }
exec python3 - "$game" <<'PY'
import os, statistics, subprocess, sys, tempfile, time

game = sys.argv[1]
runs = 10

def once(home, switches):
    env = {k: v for k, v in os.environ.items() if not k.startswith("EMBERWICK_")}
    env.update(SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null", XDG_DATA_HOME=home, **switches)
    start = time.monotonic()
    out = subprocess.run([game], env=env, capture_output=True, text=True, timeout=60).stdout
    marks = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "timing":
            marks[parts[1]] = float(parts[2])
    if not {"entry", "display", "loaded", "frame"} <= marks.keys():
        raise SystemExit("startup: the game printed no timing marks:\n" + out)
    return (marks["frame"] - start, marks["entry"] - start, marks["display"] - marks["entry"],
            marks["loaded"] - marks["display"], marks["frame"] - marks["loaded"])

def series(name, switches):
    rows = []
    for _ in range(runs):
        with tempfile.TemporaryDirectory() as home:
            rows.append(once(home, switches))
    first, entry, display, load, frame = (statistics.median(r[i] for r in rows) * 1000 for i in range(5))
    print(f"{name}: first frame {first:.1f} ms; its spans: process to entry {entry:.1f}, display {display:.1f},"
          f" load {load:.1f}, first frame drawn {frame:.1f} ms")
    return first, load

def verdict(ok):
    return "met" if ok else "MISSED"

print(f"median of {runs} runs")
first, _ = series("splash", {"EMBERWICK_TIMING": "1"})
print(f"  target: first frame < 1000 ms {verdict(first < 1000)}")
locations = [("location 1", {"EMBERWICK_TIMING": "location"})]
if os.path.exists(os.path.join(os.path.dirname(game), "assets", "scripts", "locations", "2.lua")):
    locations.append(("location 2", {"EMBERWICK_TIMING": "1", "EMBERWICK_LOCATION": "2"}))
for name, switches in locations:
    first, load = series(name, switches)
    print(f"  targets: first frame < 1000 ms {verdict(first < 1000)}, location load < 300 ms {verdict(load < 300)}")
PY
