-- Variable arguments, multiple results and adjustment.
local function count(...) return arg.n end
print(count(), count(nil), count(1, nil, nil), count(unpack({1, 2, 3})))
local function pass(...) return unpack(arg) end
print(pass(1, 2, 3))
local function first(a) return a end
print(first(pass(7, 8, 9)), (pass(4, 5)))
local function many() return 1, 2, 3 end
local t = {many(), many()}
print(table.getn(t), t[1], t[2], t[4])
local u = {many(), (many())}
print(table.getn(u))
print(many(), "end")
print("start", many())
local x, y, z, w = many()
print(x, y, z, w)
local p, q = 1
print(p, q)
local function fixed(a, b, ...) return a, b, arg.n, arg[1] end
print(fixed(1))
print(fixed(1, 2, 3, 4))
local function sum(...)
  local s = 0
  for i = 1, arg.n do s = s + (arg[i] or 0) end
  return s
end
print(sum(), sum(1, 2, 3), sum(1, nil, 3))
local function tail(n, ...) if n == 0 then return arg.n end return tail(n - 1, n, unpack(arg)) end
print(tail(10))
print(string.format("%d %s %d", many()))
print(math.max(many()))
local function none() end
print(none(), (none()), table.getn({none(), none()}))
local big = {}
for i = 1, 200 do big[i] = i end
print(select == nil, sum(unpack(big)))
local function deep(n) if n == 0 then return end return n, deep(n - 1) end
print(deep(5))
local ok, a1, a2 = pcall(many)
print(ok, a1, a2)
