-- The greenhouse's tile table (MinigameMahjong): ten tiles lie in a heap
-- on the baize, dealt onto the heap's places in a new order each time; a
-- tile lower in the heap lies over the ones above it and is taken first.
-- Each goes back to the place of the tray engraved with its sign (moon,
-- star, sun, leaf, wave, flame, fish, key, crystal, flower), in two rows
-- of five.
-- The frame every workshop puzzle shares (panel, buttons, skip bar, help,
-- the keeper's lines NAMEintro and NAMEcomplete) is PieceAndSlotPuzzle's, in
-- scripts/mainloop.lua.
PieceAndSlotPuzzle( MinigameMahjong, "tiles", 1600, {
    returnpiecesonmiss = true,
    pieceinfo = { image = "minigames/tiles/tiles", movetime = 300, timehilight = 350,
                  maxalphahilight = 0.35, minalphahilight = 0.1 },
    slotinfo = { validdistance = 40, rejectincorrectpieces = true, pieceholdtimefade = 250 },
    pieces = {
      { index = 0, x = 288, y = 372 },
      { index = 1, x = 344, y = 386 },
      { index = 2, x = 400, y = 372 },
      { index = 3, x = 456, y = 386 },
      { index = 4, x = 512, y = 372 },
      { index = 5, x = 288, y = 424 },
      { index = 6, x = 344, y = 438 },
      { index = 7, x = 400, y = 424 },
      { index = 8, x = 456, y = 438 },
      { index = 9, x = 512, y = 424 },
    },
    slots = {
      slot00 = { x = 220, y = 165, index = { 0 }, sprite = { image = "minigames/tiles/slot" } },
      slot01 = { x = 310, y = 165, index = { 1 }, sprite = { image = "minigames/tiles/slot" } },
      slot02 = { x = 400, y = 165, index = { 2 }, sprite = { image = "minigames/tiles/slot" } },
      slot03 = { x = 490, y = 165, index = { 3 }, sprite = { image = "minigames/tiles/slot" } },
      slot04 = { x = 580, y = 165, index = { 4 }, sprite = { image = "minigames/tiles/slot" } },
      slot05 = { x = 220, y = 265, index = { 5 }, sprite = { image = "minigames/tiles/slot" } },
      slot06 = { x = 310, y = 265, index = { 6 }, sprite = { image = "minigames/tiles/slot" } },
      slot07 = { x = 400, y = 265, index = { 7 }, sprite = { image = "minigames/tiles/slot" } },
      slot08 = { x = 490, y = 265, index = { 8 }, sprite = { image = "minigames/tiles/slot" } },
      slot09 = { x = 580, y = 265, index = { 9 }, sprite = { image = "minigames/tiles/slot" } },
    },
    playfield = { { x = 80, y = 95, w = 640, h = 400 } },
} )
