-- Location 8, the greenhouse: glass panes, vines and a potted palm in a
-- fresh green morning. Its minigame is the tile table. Built by
-- scripts/compact.lua, which says how a compact location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 8,
  things = { key = { 60, 120 }, cog = { 176, 330 }, crystal = { 560, 200 }, quill = { 420, 240 },
             shell = { 250, 452 }, phial = { 740, 120 } },
  stations = { { name = "tiles", image = "minigames/tiles/station", x = 660, y = 325 } },
}
