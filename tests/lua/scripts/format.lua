-- string.format.
print(string.format("%d %5d %-5d| %05d %+d", 42, 42, 42, 42, 42))
print(string.format("%i %c%c%c", -7, 76, 117, 97))
print(string.format("%o %x %X %u", 8, 255, 255, 3000000000))
print(string.format("%x", -1))
print(string.format("%e %E %.3e", 12345.678, 0.00012, 1))
print(string.format("%f %.2f %10.3f %-10.1f|", 3.14159, 2.5, -1.5, 7))
print(string.format("%g %g %g %G", 100000, 1e20, 0.0001, 1e-10))
print(string.format("%s %10s %-10s| %.2s", "str", "right", "left", "truncate"))
print(string.format("%s %s", 1, 2.5))
print(string.format("%q", 'he said "hi"\n\\ and \0 zero'))
print(string.format("%%d 100%%"))
print(string.format("no conversions"))
print(string.format("%5.1s|", "abc"))
print(string.format("%#x %#o", 255, 8))
print(string.format("% d", 5))
print(string.len(string.format("%s", string.rep("x", 300))))
print(string.len(string.format("%.99f", 1e300)))
print(string.format("%c", 0) == "\0")
print(string.format("%d", 3.9), string.format("%d", -3.9))
print(string.format("%5.2s|%.0s|", "abc", "abc"))

-- every conversion directive is checked before it is used
local bad = {"%", "%y", "%123d", "%1.123f", "%------d", "%ld", "%hd", "%n", "%*d", "%.*f", "%1$d", "%-", "%5", "%5.", "%p", "%a", "%ls"}
for _, f in ipairs(bad) do
  print(f, pcall(string.format, f, 1, 2))
end
print(pcall(string.format, "%d", "x"))
print(pcall(string.format, "%d"))
print(pcall(string.format, "%s"))
print(pcall(string.format, "%s", {}))
print(pcall(string.format))
-- arguments run out while long output already fills the buffer
print(pcall(string.format, string.rep("x", 3000) .. "%s%s%q", "a"))
print(pcall(string.format, string.rep("y", 3000) .. "%d%d", 1))

-- integer and string conversions under every plain flag, width and precision
local forms = {"%d", "%5d", "%-5d|", "%05d", "%-05d|", "%0-5d|", "%0d", "%-d|", "%12i", "%.3d", "%x", "%8X",
               "%-8x|", "%08o", "%u", "%3u", "%.0u"}
local values = {0, 7, -7, 123456, -2147483647, 2147483647, 65}
for _, f in ipairs(forms) do
  local row = {}
  for _, v in ipairs(values) do table.insert(row, string.format(f, v)) end
  print(f, table.concat(row, ","))
end
forms = {"%s|", "%5s|", "%-5s|", "%.2s|", "%5.2s|", "%-5.0s|", "%.s|", "%-1s|", "%05s|"}
values = {"", "ab", "abcdefg", "a\0b", 12}
for _, f in ipairs(forms) do
  local row = {}
  for _, v in ipairs(values) do table.insert(row, string.format(f, v)) end
  print(f, table.concat(row, ","))
end
