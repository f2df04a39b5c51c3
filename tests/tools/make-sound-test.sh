#!/usr/bin/env bash
# tools/make-sound: new names are numbered on, a listed name keeps its
# number and its file is made again, and a bad name or source changes
# nothing.
set -u
script=$1
bin=$2
description=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir "$work/assets"
"$script" --bin "$bin" "$work/assets" chime "$description" || fail "first sound"
"$script" --bin "$bin" "$work/assets" buzz "$description" || fail "second sound"
[ "$(cat "$work/assets/audio/snd.txt")" = "2,chime,1,buzz,2" ] || fail "list after two: $(cat "$work/assets/audio/snd.txt")"
rm "$work/assets/audio/1.ogg"
"$script" --bin "$bin" "$work/assets" chime "$description" || fail "remade sound"
[ "$(cat "$work/assets/audio/snd.txt")" = "2,chime,1,buzz,2" ] || fail "a listed name was renumbered"
[ -s "$work/assets/audio/1.ogg" ] || fail "a listed name's file was not made again"
[ "$(head -c 4 "$work/assets/audio/1.ogg")" = "OggS" ] || fail "not an Ogg file"
# A list the build made, ending in a line break, is read the same.
printf '1,click,1\n' >"$work/assets/audio/snd.txt"
"$script" --bin "$bin" "$work/assets" tick "$description" || fail "after a list with a line break"
[ "$(cat "$work/assets/audio/snd.txt")" = "2,click,1,tick,2" ] || fail "list after a line break: $(cat "$work/assets/audio/snd.txt")"
before=$(cat "$work/assets/audio/snd.txt")
if "$script" --bin "$bin" "$work/assets" "bad,name" "$description" 2>/dev/null; then fail "a comma in a name"; fi
printf 'sound rate=44100 channels=1 seconds=1\nwhistle freq=1\n' >"$work/broken.snd"
if "$script" --bin "$bin" "$work/assets" broken "$work/broken.snd" 2>/dev/null; then fail "a broken description"; fi
[ "$(cat "$work/assets/audio/snd.txt")" = "$before" ] || fail "a refused sound changed the list"
[ ! -e "$work/assets/audio/3.ogg" ] || fail "a refused sound left a file"
echo "make-sound: ok"
