-- Tables keyed by strings.
local keys = {}
for i = 1, 1000 do keys[i] = "key" .. i end
local t = {}
local check = 0
for round = 1, 1500 do
  for i = 1, 1000 do
    local k = keys[i]
    t[k] = (t[k] or 0) + i
  end
  for i = 1, 1000 do check = check + t[keys[i]] end
end
local rec = { alpha = 1, beta = 2, gamma = 3, delta = 4 }
for i = 1, 2000000 do
  rec.alpha = rec.beta + rec.gamma - rec.delta + 1
  check = check + rec.alpha
end
print("strkeys", check)
