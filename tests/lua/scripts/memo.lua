-- A memoised recursion.
local function memoize(f)
  local cache = {}
  local calls = 0
  return function(n)
    local v = cache[n]
    if v == nil then
      calls = calls + 1
      v = f(n)
      cache[n] = v
    end
    return v
  end, function() return calls end
end

local fib, fibCalls
fib, fibCalls = memoize(function(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end)
print(fib(30), fib(60), fibCalls())
print(string.format("%.0f", fib(78)))

-- ways to make change, memoised on a string key
local coins = {1, 5, 10, 25, 50}
local memo = {}
local function ways(amount, k)
  if amount == 0 then return 1 end
  if amount < 0 or k == 0 then return 0 end
  local key = amount .. ":" .. k
  local v = memo[key]
  if v then return v end
  v = ways(amount - coins[k], k) + ways(amount, k - 1)
  memo[key] = v
  return v
end
print(ways(100, 5), ways(300, 5))

-- Collatz lengths with a shared cache
local lengths = {[1] = 1}
local function collatz(n)
  local v = lengths[n]
  if v then return v end
  local nextn
  if math.mod(n, 2) == 0 then nextn = n / 2 else nextn = 3 * n + 1 end
  v = 1 + collatz(nextn)
  lengths[n] = v
  return v
end
local best, bestN = 0, 0
for i = 1, 10000 do
  local l = collatz(i)
  if l > best then best, bestN = l, i end
end
print(bestN, best)
