-- find, gfind and gsub with patterns.
print(string.find("hello world", "wor"))
print(string.find("hello world", "o", 6))
print(string.find("hello", "l+"))
print(string.find("hello", "xyz"))
print(string.find("a.b", ".", 1, true))
print(string.find("a+b", "+", 1, true))
print(string.find("abc", "", 4))
print(pcall(string.find, "abc", "a", 10))
print(string.find("abc", "b", -1))
print(string.find("abc", "b", -2))
print(string.find("  key = value  ", "(%w+)%s*=%s*(%w+)"))
print(string.find("hello", "()ll()"))
print(string.find("hello", "^h"), string.find("hello", "^e"))
print(string.find("hello", "o$"), string.find("hello", "l$"))
print(string.find("a$b", "$b"))
print(string.find("THE (quick) fox", "%((%a+)%)"))
print(string.find("f(a(b)c)d", "%b()"))
print(string.find("abc", "%bxy"))
print(string.find("x = 'quoted' y", "(['\"])(.-)%1"))

-- classes
local all = ""
for i = 32, 126 do all = all .. string.char(i) end
for _, c in ipairs({"%a", "%d", "%l", "%p", "%s", "%u", "%w", "%x", "%A", "[%a_]", "[^%w%s]", "[a-f]", "[]]", "[^]]", "[%]]", "[a-]", "."}) do
  local out = string.gsub(all, c, "")
  print(c, string.len(out))
end
print(string.find("a\0b", "%z"), string.find("\1\2", "%c+"))
-- every class and its complement over every byte; a letter that names no class stands for itself
local bytes = {}
for i = 0, 255 do table.insert(bytes, string.char(i)) end
bytes = table.concat(bytes)
local counts = {}
for c in string.gfind("acdlpsuwxzACDLPSUWXZBq", ".") do
  local _, n = string.gsub(bytes, "%" .. c, "")
  table.insert(counts, c .. n)
end
print(table.concat(counts, " "))

-- repetition
print(string.gsub("aaa", "a-", "x"))
print(string.gsub("aaa", "a*", "x"))
print(string.gsub("abc", "b?", "-"))
print(string.find("<<a>>", "<(.-)>"), string.find("<<a>>", "<(.*)>"))
print(string.match)

-- gfind
local words = {}
for w in string.gfind("one two  three", "%a+") do table.insert(words, w) end
print(table.concat(words, "|"))
for k, v in string.gfind("a=1, b=2, c=3", "(%w+)=(%w+)") do print(k, v) end
local n = 0
for e in string.gfind("abc", "") do n = n + 1 end
print(n)
for p in string.gfind("xyz", "()") do print("pos", p) end

-- gsub
print(string.gsub("hello world", "o", "0"))
print(string.gsub("hello world", "o", "0", 1))
print(string.gsub("hello world", "(%w+)", "<%1>"))
print(string.gsub("hello world", "%w+", "%0 %0", 1))
print(string.gsub("abc", "", "-"))
print(string.gsub("hello", "", "x", 2))
print(string.gsub("abc", "%w", "%%"))
print(string.gsub("$name is $age", "%$(%w+)", function(k) return ({name = "Ann", age = 7})[k] end))
print(string.gsub("abc", "%w", function(c) if c == "b" then return nil end return c .. c end))
print(string.gsub("abc", "%w", function(c) return 1 end))
print(string.gsub("one two", "(%w+) (%w+)", "%2 %1"))
print(string.gsub("abc", "()b", "[%1]"), string.gsub("abc", "b", "[%1]"))
print(string.gsub("^anchored ^", "^%^", "!"))
print(string.gsub("aaa", "^a", "b"))
print(pcall(string.gsub, "x", "(x)", "%2"))
print(pcall(string.gsub, "abc", "b", {}))
print(string.gsub("abc", "b", 5))

-- malformed patterns are errors
for _, p in ipairs({"%", "[a", "[^", "(", "a)", "%b", "%ba", "%1", "(()", "[%"}) do
  print(p, pcall(string.find, "abc", p))
end
print(pcall(string.find, "abc", string.rep("(", 40) .. string.rep(")", 40)))

-- hostile patterns end with an error instead of a crash
print(pcall(string.find, string.rep("a", 6000), string.rep("a?", 6000) .. "b"))
print(pcall(string.gsub, string.rep("a", 9000), string.rep("(a?)", 30) .. string.rep("a?", 5000), ""))
print(pcall(string.gsub, string.rep("x", 3000), string.rep("(", 20) .. "x" .. string.rep(")", 20), ""))
print(string.find(string.rep("a", 10000) .. "b", "a-b"))
