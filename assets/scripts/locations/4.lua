-- Location 4, the lighthouse gallery: the great lens by the sea window at
-- sunset, a coil of hawser on the boards and the heavy curtain. The lamp
-- trimmer's tools lie about it; the clockwork case that turns the lens has
-- a piece of the lamp's heart jammed in its works: the bomb minigame. Done,
-- the lens turns and flashes again. Built by scripts/compact.lua, which
-- says how a compact location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 4,
  things = { { "oilcan", 138, 180 }, { "scissors", 726, 364 }, { "windingkey", 118, 362 },
             { "spectacles", 500, 290 }, { "matchbox", 214, 428 }, { "cloth", 694, 456 } },
  front = { { "rope", 160, 400 }, { "curtain", 496, 54 } },
  lit = { { "lensflash", 0, 166, { fade = { beginopacity = 1, endopacity = 0.25, duration = 900,
                                            smoothing = "introoutro", oscillate = true, loop = true } } } },
  stations = { { name = "bomb", image = "compact/areas/bombcase", x = 660, y = 325 } },
  heart = { 590, 356 },
  page = { 420, 470 },
}
