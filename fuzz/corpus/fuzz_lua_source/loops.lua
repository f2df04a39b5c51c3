local i, t = 0, {&4 &8; 1, 2, x = L"\x41\x263A"}
while i < 3 do i = i + 1; local x = i; t[i] = function() return x end; if i < 3 then continue end; i = i + 1 end
for a = 1, 3 do for b = 1, 3 do if b == 2 then continue 2 end; if a > b then break 2 end end end
repeat i = i - 1 until i <= 0 or not t[i]
for k, v in next, t do x = k .. v & 3 | 4 << 1 >> 2 ^ 5 end
local function f(a, ...) return a:m(arg.n, [[long [[nested]] ]], 'x\65\x41') end
