-- string.pack, string.unpack and string.lualex.
local function bytes(s)
  local t = {}
  for i = 1, string.len(s) do t[i] = string.byte(s, i) end
  return "[" .. table.concat(t, " ") .. "]"
end
local function wide(w)
  if type(w) ~= "wstring" then return tostring(w) end
  return "L" .. tostring(w)
end
local function show(...)
  local t = {}
  for i = 1, arg.n do t[i] = wide(arg[i]) end
  print(table.concat(t, " "))
end

-- numbers and byte order
print(bytes(string.pack(">h", 258)), bytes(string.pack("<h", 258)), bytes(string.pack("h", -1)))
print(bytes(string.pack("I", -5)), bytes(string.pack("I", 5000000000)), bytes(string.pack("I", 0 / 0)))
print(bytes(string.pack("b", 300)), bytes(string.pack("c", -1)), bytes(string.pack("<i", -2)), bytes(string.pack(">l", 16909060)))
print(bytes(string.pack("<H >H =H", 1, 1, 1)) == bytes(string.pack("<H", 1) .. string.pack(">H", 1) .. string.pack("=H", 1)))
print(bytes(string.pack(">f", 1.5)), bytes(string.pack(">d", -2)), bytes(string.pack("<n", 1)))
show(string.unpack(string.pack("b", -1), "b"))
show(string.unpack(string.pack("b", -1), "c"))
show(string.unpack(string.pack(">h H i I", -2, 65535, -70000, 4000000000), ">h H i I"))
show(string.unpack(string.pack("<f d", 0.25, 1 / 3), "<f d"))
show(string.unpack(string.pack("B B", true, false), "BB"))
print(pcall(string.pack, "B", 1))
print(pcall(string.pack, "B"))
print(bytes(string.pack("i0", 7)))
print(bytes(string.pack("i3", 1, 2, 3)))
print(bytes(string.pack("b, b  b", 1, 2, 3)))
print(pcall(string.pack, "i2", 1))
print(pcall(string.pack, "i", "x"))

-- strings
print(bytes(string.pack("A", "ab")), bytes(string.pack("A2", "ab", "c")), bytes(string.pack("z", "ab")))
print(bytes(string.pack("p", "abc")), bytes(string.pack(">P", "ab")), bytes(string.pack("<a", "ab")))
print(bytes(string.pack("A", 12)))
show(string.unpack("abc", "A2"))
show(string.unpack("abc", "A5"))
show(string.unpack("ab\0cd\0", "zz"))
show(string.unpack("ab", "z"))
show(string.unpack("ab", "zz"))
show(string.unpack("\3abcd", "p"))
show(string.unpack("\9abc", "p"))
show(string.unpack("\0\2xy", ">P"))
show(string.unpack("\2\0\0\0xy!", "<a A"))
show(string.unpack("\2\0\0", "<a"))
show(string.unpack("", "b"))

-- start positions
local data = string.pack("<i i", 11, 22)
show(string.unpack(data, "<i", 5))
show(string.unpack(data, "<i", 5.9))
show(string.unpack(data, "<i", 0))
show(string.unpack(data, "<i", -100))
show(string.unpack(data, "<i", 9))
show(string.unpack(data, "<i", 1000))
show(string.unpack(data, "<i i i"))

-- wide strings
print(bytes(string.pack(">wA", L"A")), bytes(string.pack("<wz", L"hi")), bytes(string.pack(">wp", L"ab")))
print(bytes(string.pack("<wP wa", L"x", L"")), bytes(string.pack(">wA", 12)))
show(string.unpack("\0A", ">wA"))
show(string.unpack("h\0i\0\0\0", "<wz"))
show(string.unpack("h\0i\0", "<wz"))
show(string.unpack("h\0i", "<wz"))
show(string.unpack("\2a\0b\0", "<wp"))
show(string.unpack("\0\2\0a\0b", ">wP"))
show(string.unpack("\3a\0b\0", "<wp"))
show(string.unpack("a\0b\0c\0", "<wA2 wA"))
print(pcall(string.pack, "wA", "narrow"))
print(bytes(string.pack("wb", 1)))

-- fields
print(bytes(string.pack("@8:32 A @ b", "ab", 1)))
print(bytes(string.pack("@2 A @", "abcd")))
print(bytes(string.pack("@2:65 @ @3:66 @")))
print(bytes(string.pack("@4 b @ @2 b @", 1, 2)))
print(bytes(string.pack("@ b", 1)))
print(bytes(string.pack("@3:321 @")))
print(pcall(string.pack, "@99999999 @"))

-- bad codes
print(pcall(string.pack, "q"))
print(pcall(string.unpack, "x", "@"))
print(pcall(string.pack, "w@"))
print(pcall(string.pack, "{"))
print(pcall(string.pack, "w"))
print(pcall(string.unpack, "x", "\200"))

-- lengths that do not fit their prefix are refused
print(pcall(string.pack, "p", string.rep("x", 256)))
print(string.len(string.pack("p", string.rep("x", 255))))
print(pcall(string.pack, "P", string.rep("x", 65536)))
print(string.len(string.pack("P", string.rep("x", 65535))))
print(pcall(string.pack, "wp", towstring(string.rep("x", 256))))

-- methods on data
local rec = string.pack(">H z", 7, "name")
show(rec:unpack(">H z"))

-- escapes
print(bytes(string.lualex("a\\tb", 0)), string.lualex("\\q", 0), string.lualex("\\x", 0))
print(bytes(string.lualex("\\a\\b\\f\\n\\r\\t\\v", 0)))
print(bytes(string.lualex("\\x41\\x4a2\\xg", 0)), bytes(string.lualex("\\65\\0657\\300", 0)))
print(bytes(string.lualex("\\\\ \\\" \\'", 0)), bytes(string.lualex("end\\", 0)))
print(bytes(string.lualex("A\\x263A\\n", 1)), bytes(string.lualex("\\", 1)))
print(string.lualex("", 0) == "", string.lualex("plain text", 0))
