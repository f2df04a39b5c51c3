-- Closures, upvalues and closures made in loops.
-- The control variables of a `for' are one variable for the whole loop:
-- closures made in the body share it and see its last value.
local fs = {}
for i = 1, 3 do fs[i] = function() return i end end
print(fs[1](), fs[2](), fs[3]())
local gs = {}
for _, v in ipairs({"a", "b", "c"}) do gs[table.getn(gs) + 1] = function() return v end end
print(gs[1](), gs[2](), gs[3]())
local hs = {}
local j = 1
while j <= 3 do
  local k = j
  hs[j] = function() k = k + 10; return k end
  j = j + 1
end
print(hs[1](), hs[1](), hs[2](), hs[3]())
-- locals of the body are fresh in every iteration
local rs = {}
local r = 0
repeat
  r = r + 1
  local captured = r * 2
  rs[r] = function() return captured end
until r >= 3
print(rs[1](), rs[2](), rs[3]())

-- shared upvalues
local function pair()
  local n = 0
  return function() n = n + 1; return n end, function() return n end
end
local inc, get = pair()
inc(); inc()
print(get())
local inc2, get2 = pair()
inc2()
print(get(), get2())

-- upvalues of upvalues
local function outer()
  local a = 1
  return function()
    local b = 2
    return function()
      a = a + 1
      b = b + 1
      return a + b
    end
  end
end
local mid = outer()
local f1, f2 = mid(), mid()
print(f1(), f1(), f2())

-- a closure outliving its block, captured after break
local saved
for i = 1, 10 do
  local v = i * i
  if i == 4 then saved = function() return v end; break end
end
print(saved())

-- recursion through a local function
local function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end
print(fact(10))
local fib
fib = function(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print(fib(20))

-- closures keep their environment
local function maker()
  return function() return shared end
end
shared = "global value"
local m = maker()
print(m())
setfenv(m, {shared = "private value"})
print(m(), shared)

-- many closures and the collector
local list = {}
for i = 1, 10000 do list[i] = function() return i end end
local total = 0
for i = 1, 10000 do total = total + list[i]() end
list = nil
collectgarbage()
print(total)
