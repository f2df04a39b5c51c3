-- Sorting 200,000 numbers with a comparator.
local t = {}
local x = 12345
for i = 1, 200000 do
  x = x * 16807
  x = x - math.floor(x / 2147483647) * 2147483647
  t[i] = x
end
table.sort(t, function(a, b) return a > b end)
local ok = 1
for i = 2, 200000 do
  if t[i - 1] < t[i] then ok = 0 end
end
print("sort", ok, t[1], t[100000], t[200000])
