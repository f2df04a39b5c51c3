#!/usr/bin/env bash
# Runs one script of this folder with nlua and compares what it writes
# (standard output, then standard error, then "[exit N]" when N is not 0)
# with NAME.out. With a compiler and its byte-order flag, the script is
# first compiled to a chunk and the chunk is run instead.
#   run-script.sh NLUA DIR NAME [NLUAC ORDER-FLAG]
set -u
nlua=$1
dir=$2
name=$3
nluac=${4:-}
order=${5:-}
cd "$dir" || exit 1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
target="$name.lua"
if [ -n "$nluac" ]; then
  flags=()
  machine=$(printf '\001\000' | od -An -tu2 | tr -d ' ')
  if [ "$order" = be ] && [ "$machine" = 1 ]; then flags=(-B); fi
  if [ "$order" = le ] && [ "$machine" != 1 ]; then echo "no little-endian option on this machine"; exit 1; fi
  "$nluac" "${flags[@]}" -o "$tmp/$name.luc" "$name.lua" || { echo "compiling $name.lua failed"; exit 1; }
  if [ "$order" = be ] && [ "$(head -c 6 "$tmp/$name.luc" | tail -c 1 | od -An -tu1 | tr -d ' ')" != 0 ]; then
    echo "the chunk is not big-endian"; exit 1
  fi
  target="$tmp/$name.luc"
fi
"$nlua" "$target" >"$tmp/stdout" 2>"$tmp/stderr"
rc=$?
cat "$tmp/stdout" "$tmp/stderr" >"$tmp/actual"
if [ $rc -ne 0 ]; then echo "[exit $rc]" >>"$tmp/actual"; fi
if ! cmp -s "$tmp/actual" "$name.out"; then
  echo "output of $name differs from $name.out:"
  diff "$name.out" "$tmp/actual" | head -40
  exit 1
fi
