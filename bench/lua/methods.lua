-- Method calls resolved through "__index".
local Point = {}
Point.__index = Point
function Point.new(x, y) return setmetatable({ x = x, y = y }, Point) end
function Point:add(o) return Point.new(self.x + o.x, self.y + o.y) end
function Point:dot(o) return self.x * o.x + self.y * o.y end

local Base = {}
Base.__index = Base
function Base:value() return self.v end
local Derived = setmetatable({}, { __index = Base })
Derived.__index = Derived
function Derived:twice() return self:value() * 2 end

local p = Point.new(0, 0)
local step = Point.new(1, 2)
local check = 0
for i = 1, 600000 do
  p = p:add(step)
  check = check + p:dot(step)
end
local d = setmetatable({ v = 3 }, Derived)
for i = 1, 1000000 do check = check + d:twice() end
print("methods", check)
