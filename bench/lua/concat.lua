-- Joining many pieces with table.concat.
local check = 0
for round = 1, 40 do
  local parts = {}
  for i = 1, 20000 do parts[i] = tostring(i) end
  local s = table.concat(parts, ",")
  check = check + string.len(s)
end
print("concat", check)
