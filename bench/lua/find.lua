-- string.find with patterns and captures.
local lines = {}
for i = 1, 3000 do lines[i] = "key" .. i .. " = value" .. (i * 3) .. " ; comment" end
local check = 0
for round = 1, 100 do
  for i = 1, 3000 do
    local s, e, k, v = string.find(lines[i], "^(%w+)%s*=%s*(%w+)")
    check = check + e + string.len(k) + string.len(v)
    local a = string.find(lines[i], ";", 1, true)
    check = check + a
  end
end
print("find", check)
