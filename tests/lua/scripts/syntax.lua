-- The dialect's syntax and its machine: bit operators, `^', continue,
-- numbered break and continue, constructor size hints, wide literals.
local function try(src)
  local f, err = loadstring(src, "=src")
  if not f then return "syntax: " .. err end
  local ok, res = pcall(f)
  if ok then return res end
  return "error: " .. res
end

-- bit operators and exclusive or
print(-1 & 255, 4294967296 | 0, 1 << 32, 1 << 33, 2147483648 >> 31)
print((0 / 0) | 0, 255 & 15, 5 | 2, 6 & 3, 3 << 1, 256 >> 4, 1 << 31, 4294967295 >> 0)
print(5 ^ 3, 2 ^ 10, 5 ^ 1, (-1) ^ 0, -1 ^ 0)
print(1 + 2 & 3, 1 & 2 | 3, 1 << 1 + 1, -2 & 3, 6 & 3 ^ 1)
print(try("return '1' & 1"))
print(try("return {} | 1"))
print(try("return 1 << nil"))
local mathPow = __pow
__pow = nil
print(try("return '2' ^ 2"))
__pow = function(a, b) return a * 1000 + b end
print("2" ^ 2, L"3" ^ "4", 2 ^ 2)
__pow = nil
print(try("return setmetatable({}, {__pow = function() return 'meta pow' end}) ^ 1"))
print(try("return {} ^ 1"))
__pow = mathPow
print(try("return '2' ^ 2"))
local x = 12
x = x & 10
print(x, 7 - 2 & 3)

-- continue
local closures = {}
local i = 0
while i < 3 do
  i = i + 1
  local v = i
  closures[i] = function() return v end
  if i < 3 then continue end
  i = i + 1
end
print(closures[1](), closures[2](), closures[3]())
local count = 0
for a = 1, 3 do
  for b = 1, 3 do
    count = count + 1
    if b == 2 then continue 2 end
  end
end
print(count)
local n, m = 0, 0
repeat
  n = n + 1
  if n < 5 then continue end
  m = m + 1
until n >= 5
print(n, m)
local odd = {}
for k = 1, 10 do
  if math.mod(k, 2) == 0 then continue end
  table.insert(odd, k)
end
print(table.concat(odd, " "))
local visited = {}
for k, v in pairs({a = 1, b = 2, c = 3}) do
  if k == "b" then continue end
  table.insert(visited, k)
end
table.sort(visited)
print(table.concat(visited, " "))
local out = {}
for a = 1, 3 do
  for b = 1, 3 do
    if b == 2 then break 2 end
    table.insert(out, a .. b)
  end
end
print(table.concat(out, " "))
local caught = {}
for a = 1, 2 do
  for b = 1, 2 do
    local c = a * 10 + b
    caught[table.getn(caught) + 1] = function() return c end
    if b == 1 then continue 2 end
  end
end
print(caught[1](), caught[2]())
print(try("break 0"))
print(try("while true do break 101 end"))
print(try("while true do continue 1.5 end"))
print(try("while true do break 100 end"))
print(try("continue"))
print(try("if true then break end"))
print(try("while true do break; local x = 1 end"))
print(try("local function f() while true do break 2 end end"))

-- constructor size hints
print(try("local t = {&4} return table.getn(t)"))
print(try("local t = {&4 &8; 1, 2} return table.getn(t)"))
print(try("local t = {&16 &4} t.a = 1 return t.a"))
print(try("local t = {&2.9 x = 1, y = 2, z = 3} return t.z"))
print(try("return {&}"))
print(try("return {& x}"))
print(try("return {1, &2}"))
print(try("return {\n&\n}"))

-- wide literals and escapes
print(string.len(tostring(L"\x41\x263A")), tostring(L"\x41\x263A"))
print(try('return L"\\256"'))
print(try('return L"unfinished'))
print(try('return L"line\nbreak"'))
print(string.len("\x4142"), "\x4142", "\x", "\xg", "\x41\x61")
print(L"\65\066" == L"AB", L"\n" == towstring("\n"), L"tab\tend" == towstring("tab\tend"))
local L = "a name"
print(L, L .. "!")
print(try("local L = function(s) return 'called ' .. s end return L'x'"))
print(try("return Lx"))

-- lexical details
print(try("return 1 <<< 2"))
print(try("return 1 < < 2"))
print(try("local x = 2 return x>>1"))
print(try("return \1"))
print(try("local continue = 1"))
print(try("local t = {} t.continue = 1 return t.continue"))
