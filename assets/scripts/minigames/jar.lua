-- The charm jar of the mill loft (MinigameJar): seven stones fly in from
-- outside the panel when it opens and settle on the shelf; each goes on
-- the shape of the jar's label that matches it. The panel (660 x 430) is
-- drawn by its middle at (400, 300); the label's shapes stand on a ring of
-- radius 75 round (400, 255).
-- The frame every workshop puzzle shares (panel, buttons, skip bar, help,
-- the keeper's lines NAMEintro and NAMEcomplete) is PieceAndSlotPuzzle's, in
-- scripts/mainloop.lua.
PieceAndSlotPuzzle( MinigameJar, "jar", 1600, {
    introslidetime = 700, introslidetimedelay = 140, introslidedistance = 520,
    returnpiecesonmiss = true,
    pieceinfo = { image = "minigames/jar/stones", movetime = 300, timehilight = 350,
                  maxalphahilight = 0.4, minalphahilight = 0.1 },
    slotinfo = { validdistance = 34, rejectincorrectpieces = true, pieceholdtimefade = 250 },
    pieces = {
      { index = 0, x = 160, y = 190 },
      { index = 1, x = 640, y = 190 },
      { index = 2, x = 170, y = 420 },
      { index = 3, x = 630, y = 420 },
      { index = 4, x = 520, y = 455 },
      { index = 5, x = 280, y = 455 },
      { index = 6, x = 150, y = 305 },
    },
    slots = {
      slot00 = { x = 400, y = 180, index = { 0 }, sprite = { image = "minigames/jar/slot" } },
      slot01 = { x = 459, y = 208, index = { 1 }, sprite = { image = "minigames/jar/slot" } },
      slot02 = { x = 473, y = 272, index = { 2 }, sprite = { image = "minigames/jar/slot" } },
      slot03 = { x = 433, y = 323, index = { 3 }, sprite = { image = "minigames/jar/slot" } },
      slot04 = { x = 367, y = 323, index = { 4 }, sprite = { image = "minigames/jar/slot" } },
      slot05 = { x = 327, y = 272, index = { 5 }, sprite = { image = "minigames/jar/slot" } },
      slot06 = { x = 341, y = 208, index = { 6 }, sprite = { image = "minigames/jar/slot" } },
    },
    playfield = { { x = 80, y = 95, w = 640, h = 400 } },
} )
