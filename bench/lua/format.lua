-- string.format with several conversions.
local check = 0
for i = 1, 450000 do
  local s = string.format("%5d|%-8s|%.3f|%x", i, "item", i / 7, i)
  check = check + string.len(s)
end
print("format", check)
