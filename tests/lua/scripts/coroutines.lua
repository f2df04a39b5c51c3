-- The coroutine library.
local co = coroutine.create(function(a, b)
  print("start", a, b)
  local c = coroutine.yield(a + b)
  print("got", c)
  local d, e = coroutine.yield(c * 2)
  print("got", d, e)
  return "done", 99
end)
print(coroutine.status(co))
print(coroutine.resume(co, 1, 2))
print(coroutine.status(co))
print(coroutine.resume(co, 10))
print(coroutine.resume(co, "x", "y"))
print(coroutine.status(co))
print(coroutine.resume(co))

-- errors inside a coroutine kill it
local bad = coroutine.create(function() error("inside") end)
print(coroutine.resume(bad))
print(coroutine.status(bad))
print(coroutine.resume(bad))
local bad2 = coroutine.create(function() error({}) end)
local ok, e = coroutine.resume(bad2)
print(ok, type(e))

-- wrap
local gen = coroutine.wrap(function(n)
  for i = 1, n do coroutine.yield(i) end
  return "end"
end)
print(gen(3), gen(), gen(), gen())
print(pcall(gen))
local failing = coroutine.wrap(function() error("wrapped failure") end)
print(pcall(failing))

-- generators
local function range(n)
  return coroutine.wrap(function()
    for i = 1, n do coroutine.yield(i, i * i) end
  end)
end
for i, sq in range(4) do print("range", i, sq) end

-- running status and nesting
local outer
outer = coroutine.create(function()
  print("outer sees", coroutine.status(outer))
  local inner = coroutine.create(function()
    print("inner sees outer", coroutine.status(outer))
    coroutine.yield("from inner")
  end)
  print(coroutine.resume(inner))
  coroutine.yield("from outer")
end)
print(coroutine.resume(outer))
print(coroutine.resume(outer))
print(coroutine.status(outer))

-- argument checks
print(pcall(coroutine.create, print))
print(pcall(coroutine.create, 1))
print(pcall(coroutine.resume, 1))
print(pcall(coroutine.status, {}))
print(pcall(coroutine.yield, 1))

-- yielding across pcall is not possible here
local across = coroutine.create(function()
  print(pcall(coroutine.yield, 1))
  return "after"
end)
print(coroutine.resume(across))

-- a producer/consumer pair
local function producer()
  return coroutine.create(function()
    for _, w in ipairs({"alpha", "beta", "gamma"}) do coroutine.yield(w) end
  end)
end
local p = producer()
local got = {}
while true do
  local ok, w = coroutine.resume(p)
  if not w then break end
  table.insert(got, w)
end
print(table.concat(got, " "), coroutine.status(p))

-- many coroutines alive at once
local cos = {}
for i = 1, 100 do
  cos[i] = coroutine.create(function(x) while true do x = coroutine.yield(x + i) end end)
end
local sum = 0
for round = 1, 3 do
  for i = 1, 100 do
    local _, v = coroutine.resume(cos[i], round)
    sum = sum + v
  end
end
print(sum)
