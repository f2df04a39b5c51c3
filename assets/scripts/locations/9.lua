-- Location 9, the observatory at the top of the keep's old tower: the
-- brass telescope, a star chart, a globe and books under a deep night sky.
-- The astronomer's instruments lie about; the meditating figure shows the
-- way to the lacquered casket, which gives the last piece of the lamp's
-- heart (its minigame, scripts/minigames/jadecoin.lua, raises it). Built
-- by scripts/compact.lua, which says how a compact location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 9,
  things = { { "dividers", 692, 206 }, { "hourglass", 128, 176 }, { "inkpot", 164, 446 },
             { "loupe", 330, 294 }, { "scroll", 508, 460 }, { "astrolabe", 44, 250 } },
  front = { { "books", 28, 410 }, { "globe", 430, 350 } },
  stations = { { name = "meditate", image = "compact/areas/meditatefigure", x = 600, y = 325 },
               { name = "jadecoin", label = "area_casket", image = "compact/areas/casket", x = 720, y = 330 } },
}
