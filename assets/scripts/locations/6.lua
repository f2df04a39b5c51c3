-- Location 6, the mill loft: the millstone, flour sacks, the hoist and the
-- big wooden wheel in a dusty afternoon light. The miller's things lie
-- about; the gear box sets the millstone turning, and the charm jar, its
-- stones in place, glows. Built by scripts/compact.lua, which says how a
-- compact location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 6,
  things = { { "scoop", 326, 468 }, { "wheat", 60, 462 }, { "peg", 720, 200 },
             { "sieve", 58, 236 }, { "spindle", 130, 174 }, { "mousetrap", 500, 478 } },
  front = { { "sacks", 330, 390 }, { "hoist", 0, 18 } },
  lit = { { "millstone", 76, 256, { rotate = { beginrotation = 0, endrotation = 1, duration = 9000,
                                               smoothing = "none", loop = true } },
            turnsabout = { 74, 74 } },
          { "charmglow", 650, 248, { fade = { beginopacity = 1, endopacity = 0.5, duration = 1200,
                                              smoothing = "introoutro", oscillate = true, loop = true } } } },
  stations = { { name = "gears", image = "minigames/gears/station", x = 600, y = 325 },
               { name = "jar", image = "minigames/jar/station", x = 720, y = 325 } },
  heart = { 660, 362 },
  page = { 140, 470 },
}
