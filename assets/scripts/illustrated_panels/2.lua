-- Story panel 2, before the last place: eight pieces of the crystal heart
-- are home, the fishing boats are coming back into the fog, and the last
-- piece waits at the top of the old tower. The screen around the cells is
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
  initial = "p2_crystal",
  p2_crystal = { nextcell = "p2_ship" },
  p2_ship = { nextcell = "p2_tower" },
  p2_tower = {},
}

p2_crystal = Cell( "p2_crystal", 24, 24, Drift( "panels/sparkle.png", 151, 63, 151, 40, 2600 ),
  { "dlg_panel2_crystal" }, top )
p2_ship = Cell( "p2_ship", 452, 24, Drift( "panels/boat.png", 162, 108, 99, 117, 6000 ),
  { "dlg_panel2_ship" }, top )
p2_tower = Cell( "p2_tower", 238, 336, Drift( "panels/fog.png", -72, 135, -153, 135, 10000 ),
  { "dlg_panel2_tower" }, bottom )
