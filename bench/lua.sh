#!/usr/bin/env bash
# Times nlua against Debian's lua5.1 on the scripts of bench/lua/, one after
# the other, and prints the ratio per script (nlua time / lua5.1 time, best
# of three runs each) and the geometric mean of the ratios. Each script
# prints a checksum line; the two interpreters must agree on it.
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
nlua=$(cd "$build" 2>/dev/null && pwd)/bin/nlua
ref=$(command -v lua5.1 || true)
if [ ! -x "$nlua" ]; then echo "lua.sh: $nlua not built; skipped"; exit 0; fi
if [ -z "$ref" ]; then echo "lua.sh: lua5.1 not installed; skipped"; exit 0; fi

outfile=$(mktemp)
trap 'rm -f "$outfile"' EXIT

# best wall time of three runs, in seconds; the output of the last run in $outfile
best() {
  local b="" t0 t1 t
  for _ in 1 2 3; do
    t0=$(date +%s.%N)
    "$@" >"$outfile" 2>&1
    t1=$(date +%s.%N)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')
    if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
  done
  echo "$b"
}

status=0
logsum=0
count=0
printf "%-14s %10s %10s %8s\n" script nlua lua5.1 ratio
cd "$here/lua"
for s in *.lua; do
  tn=$(best "$nlua" "$s"); on=$(cat "$outfile")
  tr=$(best "$ref" "$s"); or=$(cat "$outfile")
  if [ "$on" != "$or" ]; then
    echo "$s: checksums differ: nlua '$on', lua5.1 '$or'"
    status=1
    continue
  fi
  ratio=$(awk -v n="$tn" -v r="$tr" 'BEGIN { printf "%.4f", n / r }')
  printf "%-14s %9.3fs %9.3fs %8.2f\n" "${s%.lua}" "$tn" "$tr" "$ratio"
  logsum=$(awk -v s="$logsum" -v r="$ratio" 'BEGIN { printf "%.6f", s + log(r) }')
  count=$((count + 1))
done
if [ "$count" -gt 0 ]; then
  printf "%-14s %30.2f\n" "geometric mean" "$(awk -v s="$logsum" -v c="$count" 'BEGIN { printf "%.4f", exp(s / c) }')"
fi
exit $status
