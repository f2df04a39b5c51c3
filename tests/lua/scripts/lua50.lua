-- Behaviour settled on Lua 5.0.2's side: search starts, pattern limits that
-- ordinary scripts never meet, error messages that name only the variable
-- really at fault, sizes refused before any work, assert and table.getn.

-- string.find clamps its start into the subject
print(string.find("ab", "b", -10))
print(string.find("a, b, ", ",", 8, true))
print(string.find("a, b, ", ",", 8))
print(string.find("abc", "", 10))
print(string.find("abc", "c", 3), string.find("abc", "c", 4))

-- patterns that backtrack a lot but end quickly in Lua 5.0
print(string.find(string.rep("a", 3000), "(.-)="))
local s = string.gsub("a" .. string.rep(" ", 5000) .. "b", "^%s*(.-)%s*$", "%1")
print(string.len(s), string.sub(s, 1, 1), string.sub(s, -1))
print(string.gsub(string.rep(" ", 4000) .. "x" .. string.rep(" ", 4000), "^%s*(.-)%s*$", "%1"))
print(string.find(string.rep("a", 201), string.rep("a?", 201)))
print(string.find(string.rep("a", 1000) .. "b", string.rep("a?", 1000) .. "b"))
print(string.find(string.rep("x", 2000) .. "=y", "(x*)(.-)=(y)$"))
local n = 0
for w in string.gfind(string.rep("word ", 20000), "%a+") do n = n + 1 end
print(n)
-- nesting far beyond any script is still refused, not a crash
print(pcall(string.find, string.rep("a", 20000), string.rep("a?", 20000)))

-- a run-time error names a variable only when the faulty value is in it
local function err(code)
  local f = assert(loadstring(code, "=code"))
  local ok, msg = pcall(f)
  print(msg)
end
err("local x = {}; local y = 1; return (x or y) + 1")
err("local x = nil; local y = {}; return (x and x or y) + 1")
err("local a = false; local t = {}; return (a or t).f.g")
err("local y = {}; return y + 1")
err("g = {}; return g + 1")
err("local t = {}; return t.a.b")
err("local t = {}; return -(t.n or t)")
err("local x, y = 1, 2; local z = (x > y) and {} or 'a'; return z .. {}")

-- a damaged chunk whose list store targets a register that is not a table
local function make()
  local x = 1
  local t = {2, 3}
  return t
end
local chunk = string.dump(make)
local little = string.byte(chunk, 6) == 1
-- SETLIST A=1 Bx=1, then the same with A=0 (the number in x)
local good, bad = {99, 0, 0, 1}, {99, 0, 0, 0}
if not little then good, bad = {1, 0, 0, 99}, {0, 0, 0, 99} end
local from = string.char(unpack(good))
local at = string.find(chunk, from, 1, true)
print(at ~= nil)
local damaged = string.sub(chunk, 1, at - 1) .. string.char(unpack(bad)) .. string.sub(chunk, at + 4)
local f, msg = loadstring(damaged, "=damaged")
if f then
  print(pcall(f))
else
  print("refused", msg)
end

-- sizes beyond what a string or a table can hold are refused at once
print(pcall(string.rep, "x", 1e10))
print(pcall(string.rep, "ab", 1073741824))
print(pcall(string.rep, "", 1e10))
print(string.len(string.rep("abc", 100000)), string.rep("ab", 2.7))
print(loadstring("return {&1e9}", "=hint"))
print(loadstring("return {&4 &1e12; 1}", "=hint"))
local t = assert(loadstring("return {&16 &4; 1, 2}"))()
print(table.getn(t), t[2])

-- assert returns only its first argument
print(assert(1, 2, 3))
print(assert("v", "message"))
print(pcall(assert, false, "message", 3))

-- table.getn counts a field n that reads as a number
print(table.getn({n = "3"}), table.getn({n = 2.5}), table.getn({n = " 0x10 "}))
print(table.getn({n = "x", 1, 2}), table.getn({n = true, 1}))
