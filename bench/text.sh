#!/usr/bin/env bash
# Text frames side by side with the peer (LÖVE 11) on one X server: 200
# lines of 60 characters, static (our text sprites; the peer's Text objects)
# and changing every frame (new texts; the peer's print), on a private Xvfb
# with Mesa's software GL for both. Rounds alternate between the two
# programs; the medians of frame time and main-thread CPU per frame are
# printed with their ratio (ours / peer) and the load while measured.
# TEXT_BENCH_LINES=1 adds our frames drawn as spans of lines, as before the
# glyph atlas. Skipped with a message where Xvfb or love is missing.
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
ours=$(cd "$build" 2>/dev/null && pwd)/bin/text_frames
rounds=${TEXT_BENCH_ROUNDS:-5}
frames=${TEXT_BENCH_FRAMES:-150}
if [ ! -x "$ours" ]; then echo "text.sh: $ours not built; skipped"; exit 0; fi
if ! command -v Xvfb >/dev/null; then echo "text.sh: Xvfb not installed; skipped"; exit 0; fi
peer=$(command -v love || true)
[ -n "$peer" ] || echo "text.sh: love not installed; the peer's rows are skipped"

# A display number of our own, from the server itself.
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 50); do [ -s "$displayfile" ] && break; sleep 0.1; done
if [ ! -s "$displayfile" ]; then echo "text.sh: Xvfb did not start; skipped"; exit 0; fi
export DISPLAY=:$(head -n1 "$displayfile")
export SDL_VIDEODRIVER=x11

# One run: "frame cpu" in milliseconds, or nothing when it failed.
measure() {
  "$@" 2>/dev/null | sed -n 's/^frame_ms=\([0-9.]*\) main_cpu_ms=\([0-9.]*\)$/\1 \2/p' | tail -n1
}
median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2];
                 else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

results=$(mktemp)
trap 'kill $xvfb 2>/dev/null; rm -f "$displayfile" "$results"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((r = 1; r <= rounds; r++)); do
  for mode in static changing; do
    m=$(measure "$ours" "$mode" "$frames"); [ -n "$m" ] && echo "ours $mode $m" >>"$results"
    if [ -n "$peer" ]; then
      m=$(measure "$peer" "$here/love/text" "$mode" "$frames"); [ -n "$m" ] && echo "peer $mode $m" >>"$results"
    fi
    if [ "${TEXT_BENCH_LINES:-0}" = 1 ]; then
      m=$(measure "$ours" "$mode" 30 lines); [ -n "$m" ] && echo "lines $mode $m" >>"$results"
    fi
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

status=0
printf "%-9s %-8s %12s %14s %10s %10s\n" text who frame_ms main_cpu_ms "frame/peer" "cpu/peer"
for mode in static changing; do
  pf=$(awk -v m="$mode" '$1 == "peer" && $2 == m { print $3 }' "$results" | median)
  pc=$(awk -v m="$mode" '$1 == "peer" && $2 == m { print $4 }' "$results" | median)
  for who in ours peer lines; do
    f=$(awk -v w="$who" -v m="$mode" '$1 == w && $2 == m { print $3 }' "$results" | median)
    c=$(awk -v w="$who" -v m="$mode" '$1 == w && $2 == m { print $4 }' "$results" | median)
    [ "$f" = "-" ] && continue
    rf=-; rc=-
    if [ "$pf" != "-" ] && [ "$who" != peer ]; then
      rf=$(awk -v a="$f" -v b="$pf" 'BEGIN { printf "%.2f", a / b }')
      rc=$(awk -v a="$c" -v b="$pc" 'BEGIN { printf "%.2f", a / b }')
    fi
    printf "%-9s %-8s %12s %14s %10s %10s\n" "$mode" "$who" "$f" "$c" "$rf" "$rc"
  done
  if ! grep -q "^ours $mode " "$results"; then echo "text.sh: our $mode frames failed"; status=1; fi
done
echo "rounds $rounds x $frames frames; load average before $load_before, after $load_after"
exit $status
