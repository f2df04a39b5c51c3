-- Location 7, the chapel: a rose window, candles and pews by night, a cloth
-- over the candle shelf. The sexton's things lie about; the tangram slate
-- unlocks the iron-bound chest, which holds a piece of the lamp's heart.
-- Built by scripts/compact.lua, which says how a compact location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 7,
  things = { { "candle", 212, 174 }, { "handbell", 150, 408 }, { "beads", 246, 296 },
             { "psalter", 500, 470 }, { "snuffer", 772, 418 }, { "keyring", 60, 404 } },
  front = { { "pew", 0, 370 }, { "drape", 212, 194 } },
  stations = { { name = "tangram", image = "minigames/tangram/station", x = 600, y = 325 },
               { name = "chest", image = "minigames/chest/station", x = 720, y = 325 } },
  heart = { 660, 362 },
  page = { 380, 472 },
}
