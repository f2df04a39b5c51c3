-- Metamethods.
local V = {}
V.__index = V
local function vec(x, y) return setmetatable({x = x, y = y}, V) end
V.__add = function(a, b) return vec(a.x + b.x, a.y + b.y) end
V.__sub = function(a, b) return vec(a.x - b.x, a.y - b.y) end
V.__mul = function(a, b)
  if type(a) == "number" then return vec(a * b.x, a * b.y) end
  if type(b) == "number" then return vec(a.x * b, a.y * b) end
  return a.x * b.x + a.y * b.y
end
V.__div = function(a, b) return vec(a.x / b, a.y / b) end
V.__unm = function(a) return vec(-a.x, -a.y) end
V.__pow = function(a, b) return "pow " .. tostring(b) end
V.__concat = function(a, b)
  local function s(v) if type(v) == "table" then return "(" .. v.x .. "," .. v.y .. ")" end return tostring(v) end
  return s(a) .. s(b)
end
V.__eq = function(a, b) return a.x == b.x and a.y == b.y end
V.__lt = function(a, b) return a.x < b.x end
V.__le = function(a, b) return a.x <= b.x end
V.__call = function(self, k) return self[k] end
V.__tostring = function(v) return "vec(" .. v.x .. "," .. v.y .. ")" end
function V:len2() return self * self end

local a, b = vec(1, 2), vec(3, 4)
print(tostring(a + b), tostring(a - b), a * b, tostring(2 * a), tostring(a * 3), tostring(b / 2), tostring(-a))
print(a ^ 2, a .. b, a .. "!", "v=" .. a, 1 .. a)
print(a == vec(1, 2), a ~= vec(1, 2), a == b, a < b, a <= b, a > b, a >= b, b < a)
print(a("x"), a("y"), a:len2())
print(a == 1, rawequal(a, vec(1, 2)))

-- __eq is consulted only between two tables with the same handler
local other = setmetatable({x = 1, y = 2}, {__eq = function() return true end})
print(a == other)

-- __index and __newindex, functions and tables
local log = {}
local proxy = setmetatable({}, {
  __index = function(t, k) table.insert(log, "get " .. k); return k .. "!" end,
  __newindex = function(t, k, v) table.insert(log, "set " .. k); rawset(t, k, v) end,
})
print(proxy.foo)
proxy.bar = 1
proxy.bar = 2
print(proxy.bar, table.concat(log, ", "))
local base = {greeting = "hello"}
local derived = setmetatable({}, {__index = base})
local store = {}
local writer = setmetatable({}, {__newindex = store})
writer.k = "v"
print(derived.greeting, rawget(writer, "k"), store.k)
local chain = setmetatable({}, {__index = setmetatable({}, {__index = setmetatable({}, {__index = {deep = "found"}})})})
print(chain.deep)

-- errors without handlers
print(pcall(function() return {} + 1 end))
print(pcall(function() return {} .. "x" end))
print(pcall(function() return {} < {} end))
print(pcall(function() return {} < 1 end))
print(pcall(function() return -{} end))
print(pcall(function() local t = {} t() end))
print(pcall(function() local t = setmetatable({}, {__lt = function() return true end}) return t < t, t > t end))
print(pcall(function() local t = setmetatable({}, {__lt = function() return false end}) return t <= t end))

-- the table type's default metatable applies to tables made later
local shared = getmetatable({})
shared.__add = function(p, q) return "shared add" end
print(pcall(function() return {} + {} end))
shared.__add = nil

-- __gc and __mode are plain fields to the language
local weak = setmetatable({}, {__mode = "k"})
weak[{}] = 1
collectgarbage()
local left = 0
for _ in pairs(weak) do left = left + 1 end
print(left)
