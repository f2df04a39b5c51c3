-- The base library.
print(type(nil), type(true), type(1), type("s"), type({}), type(print), type(coroutine.create(function() end)))
print(tostring(nil), tostring(false), tostring(12), tostring(1.5), tostring("x"), tostring(-0.25))
print(tonumber("10"), tonumber("  12  "), tonumber("1e2"), tonumber("z"), tonumber(""), tonumber("5x"))
print(tonumber("ff", 16), tonumber("777", 8), tonumber("zz", 36), tonumber("8", 8), tonumber(" 11 ", 2), tonumber(10, 16))
print(pcall(tonumber, "1", 1))
print(pcall(tonumber, "1", 37))
print(pcall(tonumber))
print(string.sub(tostring({}), 1, 7), string.sub(tostring(print), 1, 10), string.sub(tostring(coroutine.create(function() end)), 1, 8))
print(tostring(setmetatable({v = 3}, {__tostring = function(t) return "T<" .. t.v .. ">" end})))
print(setmetatable({}, {__tostring = function() return "shown by print" end}))
print(pcall(print, setmetatable({}, {__tostring = function() return {} end})))

-- assert and error
print(pcall(assert, false))
print(pcall(assert, nil, "custom"))
print(assert(1, 2, 3))
print(pcall(error, "msg"))
print(pcall(error, "msg", 0))
print(pcall(error, 42))
local ok, e = pcall(error, {code = 7})
print(ok, type(e), e.code)
local function thrower() error("boom") end
print(pcall(thrower))
local function thrower2() error("up a level", 2) end
local function caller()
  thrower2()
end
print(pcall(caller))
print(pcall(function() error("no position", 0) end))

-- raw access
local t = setmetatable({}, {__index = function() return "idx" end, __newindex = function() error("no writes") end})
print(t.x, rawget(t, "x"))
rawset(t, "x", 5)
print(t.x, pcall(function() t.y = 1 end))
print(rawequal(t, t), rawequal(t, {}), rawequal("a", "a"), rawequal(1, "1"))
print(pcall(rawget, 1, 2))

-- traversal
for i, v in ipairs({10, 20, 30, nil, 50}) do print("ipairs", i, v) end
local keys = {}
for k, v in pairs({a = 1, b = 2, c = 3}) do table.insert(keys, k .. "=" .. v) end
table.sort(keys)
print(table.concat(keys, ","))
print(next({}))
print(next({7}))
local n = 0
for k in next, {1, 2, 3} do n = n + k end
print(n)

-- unpack
print(unpack({1, 2, 3}))
print(unpack({n = 2, "a", "b", "c"}))
print(unpack({}))
print(pcall(unpack, "x"))

-- metatables
local p = setmetatable({}, {__metatable = "locked"})
print(getmetatable(p))
print(pcall(setmetatable, p, {}))
print(pcall(setmetatable, {}, 5))
local mt = {}
local q = setmetatable({}, mt)
print(getmetatable(q) == mt, setmetatable(q, mt) == q)

-- loading
local f = loadstring("return 1 + 2")
print(f())
print(loadstring("x = = 1", "chunk"))
print(loadstring("return y", "=named")())
y = "global y"
print(loadstring("return y")())
print(pcall(loadstring("error('in chunk')", "=mine")))
print(pcall(loadstring("local a = 1\nerror('line two')")))
print(loadfile("no/such/file.lua"))
print(pcall(dofile, "no/such/file.lua"))

-- globals
print(_G._G == _G, _VERSION, _G.print == print)
local used, limit = gcinfo()
print(type(used), type(limit))
collectgarbage()
collectgarbage(100000)

-- xpcall
print(xpcall(function() error("bad", 0) end, function(m) return "handled: " .. m end))
print(xpcall(function() return 1, 2 end, print))

-- environments
local function g() return x end
setfenv(g, {x = "from env"})
print(g(), getfenv(g).x)
print(getfenv(0) == _G, getfenv(print) == _G, getfenv() == _G, getfenv(1) == _G)
print(pcall(setfenv, print, {}))
print(pcall(getfenv, -1))
print(pcall(getfenv, 50))
local function h()
  setfenv(1, {print = print, rawget = rawget})
  z = "set in h"
  print(z, rawget(_G or {}, "z"))
end
h()
print(z)
local prot = {__fenv = "protected"}
local function k() end
setfenv(k, prot)
print(getfenv(k))
print(pcall(setfenv, k, {}))
