-- Making and calling closures.
local function counter()
  local n = 0
  return function(k) n = n + k; return n end
end
local check = 0
for i = 1, 600000 do
  local c = counter()
  c(i)
  check = check + c(1)
end
local adders = {}
for i = 1, 100 do
  local k = i  -- a fresh local: the two dialects differ on the loop variable
  adders[i] = function(x) return x + k end
end
for round = 1, 20000 do
  for i = 1, 100 do check = check + adders[i](round) end
end
print("closures", check)
