#!/usr/bin/env bash
# nlua's options: --help, --game (the screen scripts' environment: no math
# library, the engine's base globals, errors with their calls) and --check
# (compiles only, every file that fails is named).
#   nlua-options.sh NLUA
set -u
nlua=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
fail=0
check() { # what, expected, actual
  if [ "$2" != "$3" ]; then
    printf '%s:\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
    fail=1
  fi
}

out=$("$nlua" --help) rc=$?
check "--help status" 0 "$rc"
check "--help explains --game and --check" "2" "$(grep -c -e '^  --game FILE' -e '^  --check FILE' <<<"$out")"

cat >env.lua <<'LUA'
print(math == nil, type(DumpTable), type(toparams), type(string.format), type(table.insert), type(coroutine.create), arg[1])
LUA
check "--game environment" "$(printf 'true\tfunction\tfunction\tfunction\tfunction\tfunction\tx')" "$("$nlua" --game env.lua x 2>&1)"
check "plain environment has math" "$(printf 'false\tnil\tnil\tfunction\tfunction\tfunction\tx')" "$("$nlua" env.lua x 2>&1)"

cat >fails.lua <<'LUA'
local function Inner()
  return math.floor(1.5)
end
Inner()
LUA
err=$("$nlua" --game fails.lua 2>&1) rc=$?
check "--game error status" 1 "$rc"
check "--game error report" "$(printf 'nlua: fails.lua:2: attempt to index global `math'"'"' (a nil value)\nstack traceback:\n\tfails.lua:2: in function `Inner'"'"'\n\tfails.lua:4: in main chunk')" "$err"

err=$("$nlua" -e 'error("bad")' 2>&1) rc=$?
check "-e error" "1:$(printf 'nlua: (command line):1: bad\nstack traceback:\n\t[C]: in function `error'"'"'\n\t(command line):1: in main chunk')" "$rc:$err"

printf 'print("ran")\n' >good.lua
printf 'print("ran")\nlocal x = = 1\n' >bad.lua
out=$("$nlua" --check good.lua bad.lua 2>&1) rc=$?
check "--check status" 1 "$rc"
check "--check report" "nlua: bad.lua:2: unexpected symbol near \`='" "$out"
out=$("$nlua" --check good.lua 2>&1) rc=$?
check "--check of a good file" "0:" "$rc:$out"
exit $fail
