-- Grandfather's chest (MinigameChest): the four quarters of a golden sun
-- medallion go back onto the velvet cushion in the chest's bottom; when it
-- is whole the cushion fades, the medallion blazes and the lid springs.
-- The frame every workshop puzzle shares (panel, buttons, skip bar, help,
-- the keeper's lines NAMEintro and NAMEcomplete) is PieceAndSlotPuzzle's, in
-- scripts/mainloop.lua.
PieceAndSlotPuzzle( MinigameChest, "chest", 2400, {
    returnpiecesonmiss = true,
    pieceinfo = { image = "minigames/chest/medallion", movetime = 300, timehilight = 350,
                  maxalphahilight = 0.35, minalphahilight = 0.1 },
    slotinfo = { validdistance = 36, rejectincorrectpieces = true, pieceholdtimefade = 250 },
    pieces = {
      -- Each quarter starts at the corner across from its own.
      { index = 0, x = 620, y = 410 },
      { index = 1, x = 180, y = 400 },
      { index = 2, x = 630, y = 180 },
      { index = 3, x = 170, y = 170 },
    },
    slots = {
      slot00 = { x = 356, y = 236, index = { 0 }, sprite = { image = "minigames/chest/slot" } },
      slot01 = { x = 444, y = 236, index = { 1 }, sprite = { image = "minigames/chest/slot" } },
      slot02 = { x = 356, y = 324, index = { 2 }, sprite = { image = "minigames/chest/slot" } },
      slot03 = { x = 444, y = 324, index = { 3 }, sprite = { image = "minigames/chest/slot" } }
    },
    playfield = { { x = 80, y = 95, w = 640, h = 400 } },
    layers = {
      bottom = { image = "minigames/chest/bottom.png", x = 250, y = 165 },
      animation = { image = "minigames/chest/shine", x = 400, y = 280, framespeed = 110, animation = "wrap" },
    },
    soundend = { name = "chestend", sounds = { "chestend" } },
} )
