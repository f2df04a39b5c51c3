-- Numeric loops and arithmetic on locals.
local sum = 0
for i = 1, 600 do
  for j = 1, 30000 do
    sum = sum + i * j - (i + j) / 2
  end
end
local k, w = 0, 0
while k < 3000000 do
  k = k + 1
  w = w + k * 2
end
print("loops", sum, w)
