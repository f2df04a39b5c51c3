-- Story panel 1, before the first place: the storm night. The lighthouse
-- burns in the storm, then (a crossfade in the same frame) its light goes
-- out; the keeper at his window holds the shards of the lamp's crystal
-- heart; his map shows the nine places where the pieces fell. The screen
-- around the cells is StoryPanel of scripts/storypanel.lua.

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
local topright = { image = "panels/bubble_right.png", y = 5 }
local bottom = { image = "panels/bubble.png", y = 142 }

-- A layer that drifts from one place to another and back for ever.
local function Drift( image, x0, y0, x1, y1, duration )
  return { image = image, x = x0, y = y0,
           move = { beginx = x0, beginy = y0, endx = x1, endy = y1, duration = duration,
                    smoothing = "introoutro", oscillate = true, loop = true } }
end

local clouds = Drift( "panels/clouds.png", 0, 0, -162, 0, 14000 )

cellprogression = {
  initial = "p1_storm",
  p1_storm = { nextcell = "p1_dark", crossfade = true },
  p1_dark = { nextcell = "p1_keeper" },
  p1_keeper = { nextcell = "p1_map" },
  p1_map = {},
}

p1_storm = Cell( "p1_storm", 24, 24, clouds, { "dlg_panel1_storm" }, bottom )
p1_dark = Cell( "p1_dark", 24, 24, clouds, { "dlg_panel1_dark" }, bottom )
-- The lantern swings on its hook.
p1_keeper = Cell( "p1_keeper", 452, 24,
  { image = "panels/lantern.png", x = 72, y = 58, xcenter = 36, ycenter = 4,
    rotate = { beginrotation = -0.03, endrotation = 0.03, duration = 1500, smoothing = "introoutro",
               oscillate = true, loop = true } },
  { "dlg_panel1_keeper", "dlg_panel1_keeper2" }, topright )
p1_map = Cell( "p1_map", 238, 336, Drift( "panels/compass.png", 54, 117, 207, 54, 7000 ),
  { "dlg_panel1_map" }, top )
