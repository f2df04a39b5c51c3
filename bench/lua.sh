#!/usr/bin/env bash
# Times nlua against Debian's lua5.1 on the scripts of bench/lua/, side by
# side: each round runs every script once with each interpreter, the two
# back to back and in alternating order, so that both see the same load.
# Prints, per script, the best CPU time (user + system) and the best wall
# time of each over the rounds, the ratios (nlua / lua5.1), and the
# geometric mean of the ratios. CPU time is the figure to judge by on a
# busy machine; the load average is printed before and after. Each script
# prints a checksum line; the two interpreters must agree on it.
#   lua.sh [BUILD-DIR] [ROUNDS]   (ROUNDS defaults to $LUA_BENCH_ROUNDS or 5)
set -u
build=${1:-build}
rounds=${2:-${LUA_BENCH_ROUNDS:-5}}
here=$(cd "$(dirname "$0")" && pwd)
nlua=$(cd "$build" 2>/dev/null && pwd)/bin/nlua
ref=$(command -v lua5.1 || true)
if [ ! -x "$nlua" ]; then echo "lua.sh: $nlua not built; skipped"; exit 0; fi
if [ -z "$ref" ]; then echo "lua.sh: lua5.1 not installed; skipped"; exit 0; fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs "$@" once; prints "CPU WALL" in seconds, leaves its output in $tmp/out.
run_once() {
  local t0 t1 cpu
  t0=$(date +%s.%N)
  cpu=$( { TIMEFORMAT='%3U %3S'; time "$@" >"$tmp/out" 2>&1; } 2>&1 )
  t1=$(date +%s.%N)
  awk -v c="$cpu" -v a="$t0" -v b="$t1" 'BEGIN { split(c, u, " "); printf "%.3f %.4f\n", u[1] + u[2], b - a }'
}

# Keeps the smaller of a stored best and a new time: best FILE TIME.
best() {
  if [ ! -s "$1" ] || awk -v t="$2" -v b="$(cat "$1")" 'BEGIN { exit !(t < b) }'; then echo "$2" >"$1"; fi
}

cd "$here/lua"
scripts=(*.lua)
status=0
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds"
for ((r = 0; r < rounds; r++)); do
  for s in "${scripts[@]}"; do
    n=${s%.lua}
    [ -e "$tmp/$n.bad" ] && continue
    if (((r + ${#n}) % 2)); then order=(ref nlua); else order=(nlua ref); fi
    for who in "${order[@]}"; do
      if [ "$who" = nlua ]; then prog=$nlua; else prog=$ref; fi
      read -r cpu wall < <(run_once "$prog" "$s")
      best "$tmp/$n.$who.cpu" "$cpu"
      best "$tmp/$n.$who.wall" "$wall"
      cp "$tmp/out" "$tmp/$n.$who.out"
    done
    if ! cmp -s "$tmp/$n.nlua.out" "$tmp/$n.ref.out"; then
      echo "$s: checksums differ: nlua '$(cat "$tmp/$n.nlua.out")', lua5.1 '$(cat "$tmp/$n.ref.out")'"
      touch "$tmp/$n.bad"
      status=1
    fi
  done
done

printf "%-14s %9s %9s %7s   %9s %9s %7s\n" script "nlua cpu" "5.1 cpu" ratio "nlua wall" "5.1 wall" ratio
logcpu=0
logwall=0
count=0
for s in "${scripts[@]}"; do
  n=${s%.lua}
  [ -e "$tmp/$n.bad" ] && continue
  read -r line < <(awk -v nc="$(cat "$tmp/$n.nlua.cpu")" -v rc="$(cat "$tmp/$n.ref.cpu")" \
                       -v nw="$(cat "$tmp/$n.nlua.wall")" -v rw="$(cat "$tmp/$n.ref.wall")" \
                       -v name="$n" 'BEGIN {
    if (rc <= 0) rc = 0.001; if (nc <= 0) nc = 0.001
    printf "%-14s %8.3fs %8.3fs %7.2f   %8.3fs %8.3fs %7.2f|%.6f|%.6f\n",
           name, nc, rc, nc / rc, nw, rw, nw / rw, log(nc / rc), log(nw / rw) }')
  IFS='|' read -r text lc lw <<<"$line"
  echo "$text"
  logcpu=$(awk -v s="$logcpu" -v l="$lc" 'BEGIN { printf "%.6f", s + l }')
  logwall=$(awk -v s="$logwall" -v l="$lw" 'BEGIN { printf "%.6f", s + l }')
  count=$((count + 1))
done
if [ "$count" -gt 0 ]; then
  awk -v c="$logcpu" -v w="$logwall" -v n="$count" \
    'BEGIN { printf "%-14s %27.2f   %27.2f\n", "geometric mean", exp(c / n), exp(w / n) }'
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
