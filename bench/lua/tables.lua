-- Filling and reading the array part of tables.
local check = 0
for round = 1, 20 do
  local t = {}
  for i = 1, 100000 do t[i] = i * 2 end
  local s = 0
  for i = 1, 100000 do s = s + t[i] end
  check = check + s
end
print("tables", check)
