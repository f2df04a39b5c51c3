-- Splitting strings and joining them again.
local function split(s, sep)
  local parts = {}
  local start = 1
  while true do
    local i, j = string.find(s, sep, start, true)
    if not i then
      table.insert(parts, string.sub(s, start))
      return parts
    end
    table.insert(parts, string.sub(s, start, i - 1))
    start = j + 1
  end
end

local function words(s)
  local out = {}
  for w in string.gfind(s, "%S+") do table.insert(out, w) end
  return out
end

local function trim(s) return (string.gsub(s, "^%s*(.-)%s*$", "%1")) end

local function show(t) return table.getn(t) .. ": [" .. table.concat(t, "|") .. "]" end

print(show(split("a,b,,c", ",")))
print(show(split("", ",")))
print(show(split(",", ",")))
print(show(split("one::two::three", "::")))
print(show(split("no separator", ";")))
print(show(words("  the quick\tbrown\n fox  ")))
print("[" .. trim("   padded text \t ") .. "]", "[" .. trim("") .. "]", "[" .. trim("   ") .. "]")
print(table.concat(split("a-b-c", "-"), "+"))

local csv = "name,age,city\nAnn,31,Oslo\nBob,,Rome\n"
local rows = {}
for line in string.gfind(csv, "([^\n]*)\n") do table.insert(rows, split(line, ",")) end
for i, r in ipairs(rows) do print(i, show(r)) end

local function capitalize(s) return (string.gsub(s, "(%a)(%w*)", function(a, b) return string.upper(a) .. b end)) end
print(capitalize("hello big world of lua"))
local reversed = {}
for _, w in ipairs(words("one two three")) do table.insert(reversed, 1, w) end
print(table.concat(reversed, " "))
local long = {}
for i = 1, 1000 do long[i] = tostring(i) end
local joined = table.concat(long, ",")
local again = split(joined, ",")
print(string.len(joined), table.getn(again), again[1], again[500], again[1000])
