-- Wide strings, per-type default metatables and the base library's view of them.
local function units(w)
  local t = {}
  local packed = string.pack("<wA", w)
  for i = 1, string.len(packed), 2 do
    local _, u = string.unpack(packed, "<H", i)
    t[table.getn(t) + 1] = string.format("%04X", u)
  end
  return type(w) .. "[" .. table.concat(t, " ") .. "]"
end

-- default metatables
print(("abc"):upper())
;("x").y = 1
print(string.y)
string.y = nil
print(getmetatable({}) ~= nil, getmetatable({}) == getmetatable({}))
local t = setmetatable({}, nil)
local root = getmetatable(t)
print(root ~= getmetatable({}), getmetatable(root) == root)
print(getmetatable(nil), getmetatable(1) ~= nil, getmetatable(true) ~= nil, getmetatable(print) ~= nil)
print(getmetatable(L"a") ~= nil, getmetatable(L"a") == getmetatable(L"b"), getmetatable("a") == string)
local numbers = getmetatable(1)
numbers.half = function(n) return n / 2 end
print((8):half(), type((3).half))
numbers.half = nil
getmetatable(true).flip = function(b) return not b end
print((true):flip(), (false):flip())
getmetatable(true).flip = nil
print(pcall(function() return true < false end))
print(pcall(function() return print < print end))
print(pcall(function() return L"a" < L"b" end))
print(1 < 2, "a" < "b", "10" < "9")
print(pcall(function() local x = nil; return x.field end))
print(pcall(function() return (1)() end))
local shared = getmetatable({})
shared.__index = function(_, k) return "default " .. k end
print(({}).anything, rawget({}, "anything"))
shared.__index = nil
print(({}).anything)

-- wide strings: identity, equality, keys
print(type(L"ab"), L"ab" == L"ab", L"ab" == "ab", L"ab" ~= L"ac")
local keyed = {ab = "narrow key"}
print(keyed[L"ab"], keyed["ab"])
keyed[L"ab"] = "wide key"
print(keyed[L"ab"], keyed["ab"])
print(units(L"\x41\x263A"), units(L"\x"), units(L""), units(L"a\0b"))

-- arithmetic on wide text
print(L"12" + 1, L"0x10" * 1, L"-" + 1, L"." + 1, L"1e2" + 0, L"-2.5" * 2, L"12 " + 0)
print(pcall(function() return L" 12" + 1 end))
print(pcall(function() return L"-0x10" * 1 end))
print(pcall(function() return L"12x" + 1 end))
print(pcall(function() return L"" + 1 end))
print(L"0x1p4" + 0, L"0x.8" + 0)
local last
for i = L"1", L"3" do last = i end
print(last)

-- concatenation
print(units(L"a" .. 1), units(1 .. L"a"), units(L"a" .. L"b" .. 2))
print(pcall(function() return "a" .. L"b" end))
print(pcall(function() return L"a" .. "b" end))
print(1 .. 2, type(1 .. 2))
local mt = {__concat = function(a, b) return "joined" end}
print(pcall(function() return setmetatable({}, mt) .. L"x" end))

-- towstring and tostring
print(units(towstring("\233")), tostring(towstring("A")), tostring(L"\x263A"))
print(units(towstring(nil)), units(towstring(true)), units(towstring(12.5)), units(towstring("")))
print(units(towstring(L"same")), pcall(towstring))
print(string.sub(tostring(towstring({})), 1, 7), string.sub(tostring(towstring(print)), 1, 10))
print(tostring(L""), string.len(tostring(L"")), tostring(L"abc"))
print(tonumber(L"ff", 16), tonumber(towstring(string.rep("f", 100)), 16), tonumber(L"12"), tonumber(L"x"))
print(tonumber(L"1e1"), pcall(tonumber, L"1", 40))
print(type(towstring(5)), tostring(towstring(5)))
print(L"wide text printed", "narrow")
print(L"\x263A\x00e9")
