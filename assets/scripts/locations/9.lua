-- Location 9, the observatory: the brass telescope and a star chart under
-- a deep night sky. Its minigames are the meditating figure, then the
-- casket that holds the jade coin. Built by scripts/compact.lua, which says
-- how a compact location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 9,
  things = { key = { 690, 250 }, cog = { 96, 180 }, crystal = { 330, 210 }, quill = { 120, 360 },
             shell = { 460, 452 }, phial = { 250, 440 } },
  stations = { { name = "meditate", image = "compact/areas/meditatefigure", x = 600, y = 325 },
               { name = "jadecoin", label = "area_casket", image = "compact/areas/casket", x = 720, y = 330 } },
}
