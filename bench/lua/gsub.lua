-- Pattern substitution over a longer text.
local words = {}
for i = 1, 2000 do words[i] = "word" .. i end
local text = table.concat(words, " ")
local check = 0
for round = 1, 200 do
  local s, n = string.gsub(text, "(%a+)(%d+)", "%2%1")
  check = check + n + string.len(s)
  local u = string.gsub(text, "%d", function(d) return "" end)
  check = check + string.len(u)
end
print("gsub", check)
