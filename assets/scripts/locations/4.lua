-- Location 4, the lighthouse gallery: the great lens by the sea window at
-- sunset. Its minigame is the bomb in the keeper's clockwork case. Built by
-- scripts/compact.lua, which says how a compact location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 4,
  things = { key = { 152, 184 }, cog = { 112, 330 }, crystal = { 476, 284 }, quill = { 236, 430 },
             shell = { 408, 448 }, phial = { 764, 352 } },
  stations = { { name = "bomb", image = "compact/areas/bombcase", x = 660, y = 325 } },
  page = { 520, 452 },
}
