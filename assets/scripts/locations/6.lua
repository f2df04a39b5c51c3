-- Location 6, the mill loft: millstone, flour sacks and the big wooden
-- wheel in a dusty afternoon light. Its minigames are the gear box, then
-- the charm jar. Built by scripts/compact.lua, which says how a compact
-- location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 6,
  things = { key = { 720, 250 }, cog = { 150, 300 }, crystal = { 104, 180 }, quill = { 330, 456 },
             shell = { 470, 440 }, phial = { 256, 380 } },
  stations = { { name = "gears", image = "minigames/gears/station", x = 600, y = 325 },
               { name = "jar", image = "minigames/jar/station", x = 720, y = 325 } },
  page = { 60, 452 },
}
