-- Story panel 3, the finale before the credits: the keeper sets the mended
-- heart into the great lens, the lighthouse shines over the sea again, and
-- at dawn every boat is home. The screen around the cells is
-- scripts/storypanel.lua.

-- A cell of the page: the picture panels/NAME.png (324 x 234) at x, y,
-- shown grey (panels/NAME_grey.png) until its turn, `mover` drawn over it,
-- and the keeper's `lines` (labels of strings that are also his voices)
-- one after another in the speech bubble `bubble` ({ image, y }).
local function Cell( name, x, y, mover, lines, bubble )
  local bubbles = { order = lines }
  for _, line in ipairs( lines ) do
    bubbles[line] = { bounds = { x = 23, y = bubble.y + 11, w = 278, h = 56 }, sound = line, text = line,
                      image = bubble.image, x = 9, y = bubble.y }
  end
  return { name = name, bounds = { x = 0, y = 0, w = 324, h = 234 }, location = { x = x, y = y },
           greyscale = "panels/" .. name .. "_grey.png", speechbubbles = bubbles,
           colorlayers = { order = { "scene", "mover" }, scene = { image = "panels/" .. name .. ".png" },
                           mover = mover } }
end

local top = { image = "panels/bubble.png", y = 5 }
local bottom = { image = "panels/bubble.png", y = 142 }

-- A layer that drifts from one place to another and back for ever.
local function Drift( image, x0, y0, x1, y1, duration )
  return { image = image, x = x0, y = y0,
           move = { beginx = x0, beginy = y0, endx = x1, endy = y1, duration = duration,
                    smoothing = "introoutro", oscillate = true, loop = true } }
end

cellprogression = {
  initial = "p3_lamp",
  p3_lamp = { nextcell = "p3_beam" },
  p3_beam = { nextcell = "p3_harbour" },
  p3_harbour = {},
}

p3_lamp = Cell( "p3_lamp", 24, 24, Drift( "panels/sparkle.png", 176, 36, 176, 13, 2200 ),
  { "dlg_panel3_lamp" }, top )
-- The beam sweeps about the lamp.
p3_beam = Cell( "p3_beam", 452, 24,
  { image = "panels/beam.png", x = 270, y = 50, xcenter = 234, ycenter = 36,
    rotate = { beginrotation = -0.02, endrotation = 0.03, duration = 3000, smoothing = "introoutro",
               oscillate = true, loop = true } },
  { "dlg_panel3_beam" }, bottom )
p3_harbour = Cell( "p3_harbour", 238, 336, Drift( "panels/gulls.png", 36, 90, 153, 76, 8000 ),
  { "dlg_panel3_harbour" }, top )
