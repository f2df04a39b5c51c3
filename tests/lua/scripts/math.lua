-- The math library.
print(math.abs(-3), math.abs(2.5), math.floor(3.7), math.floor(-3.2), math.ceil(3.2), math.ceil(-3.7))
print(math.sqrt(16), math.max(1, 5, 3), math.min(4, 2, 8), math.max(7), math.min(-1))
print(math.mod(7, 3), math.mod(-7, 3), math.mod(7.5, 2))
print(math.pow(2, 10), math.exp(0), math.log(1), math.log10(1000))
print(math.floor(math.sin(math.pi / 2) * 1000 + 0.5), math.floor(math.cos(0)), math.tan(0))
print(math.asin(1) == math.pi / 2, math.acos(1), math.atan(0), math.floor(math.atan2(1, 1) * 4 / math.pi + 0.5))
print(math.deg(math.pi), math.rad(180) == math.pi)
print(math.frexp(8))
print(math.ldexp(0.5, 4))
print(string.format("%.6f", math.pi))
print(pcall(math.floor, "x"))
print(pcall(math.max))
print(math.floor("2.5"))

-- random numbers stay within their ranges
math.randomseed(42)
local okr = true
for i = 1, 1000 do
  local r = math.random()
  local a = math.random(10)
  local b = math.random(-3, 3)
  if r < 0 or r >= 1 or a < 1 or a > 10 or a ~= math.floor(a) or b < -3 or b > 3 then okr = false end
end
print(okr)
math.randomseed(7)
local first = math.random(1000)
math.randomseed(7)
print(first == math.random(1000))
print(pcall(math.random, 0))
print(pcall(math.random, 3, 1))
print(pcall(math.random, 1, 2, 3))

-- the math library makes `^' a power on numeric strings
print("2" ^ 3, "3" ^ "2", 2 ^ 3)
print(type(__pow), __pow(2, 0.5) == math.sqrt(2))
