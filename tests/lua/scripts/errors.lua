-- Error messages and their positions.
local function msg(f, ...)
  local ok, e = pcall(f, unpack(arg))
  return e
end
print(msg(function() local t = nil; return t.x end))
print(msg(function() return undefinedglobal.field end))
print(msg(function() local t = {} t.a.b = 1 end))
print(msg(function() undefinedfunction() end))
print(msg(function() local t = {} t.method() end))
print(msg(function() local t = {} t:method() end))
print(msg(function() local s = "x" return s + 1 end))
print(msg(function() return {} .. "" end))
print(msg(function() return 1 < "2" end))
print(msg(function() return nil > 1 end))
print(msg(function()
  local a = 1
  local b = nil
  return a +
    b
end))
print(msg(function() error("plain") end))
print(msg(function() error("no position", 0) end))
print(msg(function() error() end))
local function lib(x) return string.rep(x) end
print(msg(lib, "a"))
print(msg(function() string.sub() end))
print(msg(function() ("x"):rep({}) end))
print(msg(function() setmetatable(1, {}) end))
print(msg(function() local t = setmetatable({}, {__index = function(t, k) error("in handler " .. k) end}) return t.key end))
print(msg(function() assert(false, "assert message") end))
print(msg(function() assert(1 == 2) end))
local function level2() error("from level2", 2) end
local function callsLevel2()
  level2()
end
print(msg(callsLevel2))
local function recurse(n) return recurse(n + 1) + 1 end
local ok, e = pcall(recurse, 1)
print(ok, string.find(e, "stack overflow") ~= nil)
print(msg(function() local co = coroutine.wrap(function() error("in wrapped") end) co() end))
print(loadstring("local x = ", "=incomplete"))
print(loadstring("x = 1 +* 2", "=ops"))
print(loadstring("for i = 1 do end", "=forloop"))
print(loadstring("local s = 'unclosed", "=str"))
print(loadstring("return \"\\300\"", "=esc"))
print(loadstring("--[[ unfinished", "=comment"))
print(loadstring("x = }", "=brace"))
print(loadstring("f(\n)\n(g)", "=ambiguous"))
print(loadstring("local a = 1\n\n\nlocal b = = 2", "multi\nline source"))
print(loadstring("return 1 ..", "a very long chunk name that goes on and on and on and on and on and on and on"))

-- errors raised in functions reached by tail calls, and levels counted across them
local function inner(s) return string.rep(s) end
local function outer(s) return inner(s) end
print(pcall(outer, "x"))
local function lvl() error("at level 2", 2) end
local function viatail() return lvl() end
local function caller() local r = viatail() return r end
print(pcall(caller))
local function lvl3() error("at level 3", 3) end
local function t1() return lvl3() end
local function t2() return t1() end
local function c3() local x = t2() return x end
print(pcall(c3))
local function named(x) return x.field end
local function tnamed(x) return named(x) end
print(pcall(tnamed, nil))
