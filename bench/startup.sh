#!/usr/bin/env bash
# Start-up of the demo: from the process's start to the first frame of
# location 1, offscreen with openal-soft's null driver, in a fresh user
# folder. The game's timing switch (EMBERWICK_TIMING) prints monotonic
# marks at Main's entry, once the saved display is made (window, GL
# context, sound devices), after the location is loaded and at the first
# frame shown, then ends. Ten runs; the medians are printed beside the
# targets (first frame under 1 s, location load under 300 ms). The
# location load is the span from the display to the loaded mark: the
# game's own work (the main script, the play screen, the location's
# pictures and sounds); the display's span is the system's GL and sound
# drivers starting, printed beside it.
set -u
build=${1:-build}
game="$build/bin/emberwick"
[ -x "$game" ] || { echo "startup: no $game"; exit 1; }
exec python3 - "$game" <<'PY'
import os, statistics, subprocess, sys, tempfile, time

game = sys.argv[1]
runs = 10

def once(home):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null", EMBERWICK_TIMING="1",
               XDG_DATA_HOME=home)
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

def series(name):
    rows = []
    with tempfile.TemporaryDirectory() as home:
        for _ in range(runs):
            rows.append(once(home))
    first, entry, display, load, frame = (statistics.median(r[i] for r in rows) * 1000 for i in range(5))
    print(f"{name}: first frame {first:.1f} ms; its spans: process to entry {entry:.1f}, display {display:.1f},"
          f" location load {load:.1f}, first frame drawn {frame:.1f} ms")
    return first, load

print(f"median of {runs} runs")
first, load = series("location 1")
print(f"targets: first frame < 1000 ms {'met' if first < 1000 else 'MISSED'}, "
      f"location load < 300 ms {'met' if load < 300 else 'MISSED'}")
PY
