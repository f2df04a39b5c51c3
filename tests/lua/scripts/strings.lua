-- The string library: everything but patterns, format and packing.
print(string.len(""), string.len("abc"), string.len("a\0b"), string.len(123))
print(pcall(string.len))
print(string.sub("hello", 2, 4), string.sub("hello", -3), string.sub("hello", 2), string.sub("hello", 0))
print(string.sub("hello", 4, 2) == "", string.sub("hello", -100, 2), string.sub("hello", 3, 100), string.sub("hello", -2, -1))
print(string.lower("MiXeD 123"), string.upper("MiXeD 123"))
print(string.char(72, 105), string.char() == "", pcall(string.char, 256), pcall(string.char, -1))
print(string.rep("ab", 3), string.rep("x", 0) == "", string.rep("x", -1) == "", string.len(string.rep("abc", 1000)))
print(string.byte("A"), string.byte("ABC", 2), string.byte("ABC", -1), string.byte("ABC", 10), string.byte(""))
print(string.byte("\255"), string.byte("\0"))

-- methods through the default metatable of strings
local s = "Hello"
print(s:upper(), s:len(), s:sub(2, 3), ("abc"):upper(), ("x"):rep(3))
print(("%d items"):format(3))
print(getmetatable("") == string)
;("x").newfield = 1
print(string.newfield)
string.newfield = nil
function string.shout(str) return str:upper() .. "!" end
print(("hey"):shout())

-- dump: the chunk runs like the function
local function adder(a, b) return a + b end
local chunk = string.dump(adder)
print(type(chunk), string.byte(chunk, 1), string.sub(chunk, 2, 4))
print(loadstring(chunk)(2, 3))
print(pcall(string.dump, print))
print(pcall(string.dump, 1))
local withWide = loadstring(string.dump(function() return L"wide", "narrow", 1.5, nil, true end))
local w, n, x, y, z = withWide()
print(type(w), n, x, y, z, tostring(w))

-- errors name the function and the argument
print(pcall(string.sub))
print(pcall(string.rep, "x"))
print(pcall(string.upper, {}))
print(pcall(("x").rep, "x", "y"))
