-- Unary minus reads wide text as a number too.
print(-L"3", -L"0x10", -L"-2.5")
local w = L"7"
print(-w, - -w)
print(pcall(function() return -L"x" end))
print(pcall(function() return -L"" end))
