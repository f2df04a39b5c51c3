-- Location 7, the chapel: a rose window, candles and pews by night. Its
-- minigames are the tangram slate, then the iron-bound chest. Built by
-- scripts/compact.lua, which says how a compact location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 7,
  things = { key = { 200, 206 }, cog = { 70, 420 }, crystal = { 380, 250 }, quill = { 150, 380 },
             shell = { 500, 456 }, phial = { 770, 440 } },
  stations = { { name = "tangram", image = "minigames/tangram/station", x = 600, y = 325 },
               { name = "chest", image = "minigames/chest/station", x = 720, y = 325 } },
  page = { 300, 452 },
}
