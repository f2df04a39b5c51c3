-- A class hierarchy through metatables.
local function class(parent)
  local c = {}
  c.__index = c
  if parent then setmetatable(c, {__index = parent}) end
  c.new = function(...)
    local o = setmetatable({}, c)
    if o.init then o:init(unpack(arg)) end
    return o
  end
  c.super = parent
  return c
end

local Shape = class()
function Shape:init(name) self.name = name; Shape.count = (Shape.count or 0) + 1 end
function Shape:area() return 0 end
function Shape:describe() return self.name .. " with area " .. self:area() end
Shape.__tostring = function(s) return "Shape(" .. s.name .. ")" end

local Rect = class(Shape)
function Rect:init(w, h) Shape.init(self, "rect"); self.w, self.h = w, h end
function Rect:area() return self.w * self.h end
Rect.__tostring = Shape.__tostring

local Square = class(Rect)
function Square:init(s) Rect.init(self, s, s); self.name = "square" end
Square.__eq = function(a, b) return a.w == b.w end
Square.__lt = function(a, b) return a:area() < b:area() end
Square.__tostring = Shape.__tostring

local Circle = class(Shape)
function Circle:init(r) Shape.init(self, "circle"); self.r = r end
Circle.__tostring = Shape.__tostring
function Circle:area() return math.floor(3.14159 * self.r * self.r * 100 + 0.5) / 100 end

local shapes = {Rect.new(2, 3), Square.new(4), Circle.new(1), Shape.new("blob"), Square.new(2)}
for _, s in ipairs(shapes) do print(s:describe(), tostring(s)) end
print(Shape.count)
print(Square.super == Rect, Rect.super == Shape, Shape.super)
print(Square.new(3) == Square.new(3), Square.new(3) == Square.new(4), Square.new(2) < Square.new(3))
print(getmetatable(shapes[2]) == Square, shapes[2].area == Rect.area, rawget(Square, "area"))
table.sort(shapes, function(a, b) return a:area() < b:area() end)
local order = {}
for i, s in ipairs(shapes) do order[i] = s.name end
print(table.concat(order, " "))

-- overriding at run time reaches existing objects
function Rect:area() return -1 end
print(shapes[5]:area(), Circle.new(2):area())
print(pcall(function() return Shape.new("x"):missing() end))
