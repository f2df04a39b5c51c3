#!/usr/bin/env bash
# Makes the seed files of the animation readers' fuzz targets with anmtool
# and emberframes: fuzz/corpus/fuzz_anm and fuzz/corpus/fuzz_animxml.
#   tools/anmtool/make-fuzz-seeds.sh [BUILD_BIN]   (default build/bin)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$root/build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/emberframes" "$work" 3 4
f=("$work/ember_00.png" "$work/ember_01.png" "$work/ember_02.png")
printf 'function DoAnim()\n    frames{3,2,1};\nend\n' >"$work/script.lua"
rich=("${f[0]}" --name first --anchor tip,1,2 --anchor tail,-3,0
      "${f[1]}" --reg 0,0 --alpha 0.5 --xform 2,0,0,2,10,5
      "${f[2]}" --xform 1,0)
anm=$root/fuzz/corpus/fuzz_anm
xml=$root/fuzz/corpus/fuzz_animxml
mkdir -p "$anm" "$xml"
"$bin/anmtool" pack -o "$work/v1.anm" --format anm1 --sequence ember --origin 2,2 "${f[@]}"
"$bin/anmtool" pack -o "$work/v2.anm" --sequence ember --mask mask.png --script "$work/script.lua" "${rich[@]}"
"$bin/anmtool" pack -o "$work/plain.xml" --sequence ember --origin 2,2 "${f[@]}"
"$bin/anmtool" pack -o "$work/rich.xml" --sequence ember --mask mask.png --script "$work/script.lua" "${rich[@]}"
"$bin/anmtool" pack -o "$work/packed.xml" --format zxml --sequence ember "${rich[@]}"
cp "$work/v1.anm" "$work/v2.anm" "$anm/"
# A file that ends inside its frames: the rest reads as zeros.
head -c 300 "$work/v2.anm" >"$anm/v2-cut.anm"
cp "$work/plain.xml" "$work/rich.xml" "$work/packed.xml" "$xml/"
