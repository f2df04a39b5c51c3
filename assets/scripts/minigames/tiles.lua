-- The tile table of the workshop (MinigameMahjong): six tiles lie in a
-- heap on the baize, dealt onto the heap's places in a new order each
-- time; a tile lower in the heap lies over the ones above it and is taken
-- first. Each goes back to the place of the tray engraved with its sign
-- (moon, star, sun, leaf, wave, flame).
-- The frame every workshop puzzle shares (panel, buttons, skip bar, help,
-- the keeper's lines NAMEintro and NAMEcomplete) is PieceAndSlotPuzzle's, in
-- scripts/mainloop.lua.
PieceAndSlotPuzzle( MinigameMahjong, "tiles", 1600, {
    returnpiecesonmiss = true,
    pieceinfo = { image = "minigames/tiles/tiles", movetime = 300, timehilight = 350,
                  maxalphahilight = 0.35, minalphahilight = 0.1 },
    slotinfo = { validdistance = 40, rejectincorrectpieces = true, pieceholdtimefade = 250 },
    pieces = {
      { index = 0, x = 300, y = 330 },
      { index = 1, x = 360, y = 345 },
      { index = 2, x = 420, y = 330 },
      { index = 3, x = 480, y = 345 },
      { index = 4, x = 330, y = 400 },
      { index = 5, x = 450, y = 405 },
    },
    slots = {
      slot00 = { x = 175, y = 175, index = { 0 }, sprite = { image = "minigames/tiles/slot" } },
      slot01 = { x = 265, y = 175, index = { 1 }, sprite = { image = "minigames/tiles/slot" } },
      slot02 = { x = 355, y = 175, index = { 2 }, sprite = { image = "minigames/tiles/slot" } },
      slot03 = { x = 445, y = 175, index = { 3 }, sprite = { image = "minigames/tiles/slot" } },
      slot04 = { x = 535, y = 175, index = { 4 }, sprite = { image = "minigames/tiles/slot" } },
      slot05 = { x = 625, y = 175, index = { 5 }, sprite = { image = "minigames/tiles/slot" } }
    },
    playfield = { { x = 80, y = 95, w = 640, h = 400 } },
} )
