-- Location 5, the boat shed: an upturned hull and the oars, grey daylight
-- off the water. Its minigame is the water circuit. Built by
-- scripts/compact.lua, which says how a compact location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 5,
  things = { key = { 236, 240 }, cog = { 130, 360 }, crystal = { 66, 180 }, quill = { 300, 440 },
             shell = { 548, 456 }, phial = { 476, 240 } },
  stations = { { name = "circuit", image = "compact/areas/circuitbox", x = 660, y = 330 } },
  page = { 420, 430 },
}
