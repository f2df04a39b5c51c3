-- The gear box (MinigameGears): four gears, two large and two small, go
-- on the four pegs; a peg takes only the size its ring shows and a gear
-- goes on only while the inner pegs hold gears of their own size. When all
-- four mesh they turn, one way and the other, and the latch bars slide
-- apart. The pegs stand at (243, 250), (348, 250), (453, 250), (558, 250);
-- the loose gears lie below the slot, the panel's inscription above the
-- plate.
-- The frame every workshop puzzle shares (panel, buttons, skip bar, help,
-- the keeper's lines NAMEintro and NAMEcomplete) is PieceAndSlotPuzzle's, in
-- scripts/mainloop.lua.
PieceAndSlotPuzzle( MinigameGears, "gears", 2400, {
    returnpiecesonmiss = true,
    pieceinfo = { image = "minigames/gears/gears", movetime = 300, timehilight = 350,
                  maxalphahilight = 0.35, minalphahilight = 0.1 },
    slotinfo = { validdistance = 40, pieceholdtimefade = 250 },
    pieces = {
      { index = 0, x = 170, y = 420 },
      { index = 1, x = 300, y = 430 },
      { index = 2, x = 500, y = 430 },
      { index = 3, x = 630, y = 420 },
    },
    slots = {
      slot00 = { x = 243, y = 250, index = { 0 } },
      slot01 = { x = 348, y = 250, index = { 1 } },
      slot02 = { x = 453, y = 250, index = { 2 } },
      slot03 = { x = 558, y = 250, index = { 3 } }
    },
    playfield = { { x = 80, y = 95, w = 640, h = 400 } },
    -- Large gears (0, 2) on pegs 0 and 2, small ones (1, 3) on pegs 1 and 3.
    slotallows = { slot00 = { 0, 2 }, slot01 = { 1, 3 }, slot02 = { 0, 2 }, slot03 = { 1, 3 } },
    -- Whatever goes where, the inner pegs must hold gears of their size.
    pieceallows = {
      piece00 = { slot00 = { slot01 = { 1, 3 }, slot02 = { 0, 2 } }, slot02 = { slot01 = { 1, 3 }, slot02 = { 0, 2 } } },
      piece01 = { slot01 = { slot01 = { 1, 3 }, slot02 = { 0, 2 } }, slot03 = { slot01 = { 1, 3 }, slot02 = { 0, 2 } } },
      piece02 = { slot00 = { slot01 = { 1, 3 }, slot02 = { 0, 2 } }, slot02 = { slot01 = { 1, 3 }, slot02 = { 0, 2 } } },
      piece03 = { slot01 = { slot01 = { 1, 3 }, slot02 = { 0, 2 } }, slot03 = { slot01 = { 1, 3 }, slot02 = { 0, 2 } } },
    },
    layers = {
      leftbar = { image = "minigames/gears/bar.png", x = 146, y = 373 },
      rightbar = { image = "minigames/gears/bar.png", x = 400, y = 373 },
      overlay = { image = "minigames/gears/overlay.png", x = 190, y = 210 },
    },
    -- The bars close the slot (x 150..650 on the screen) and slide apart as
    -- far as the panel's wooden face reaches (x 90..710), never over the
    -- room around it.
    barfinalemovex = -54, barfinalemovey = 0, skipdelaytime = 900,
    soundgearsturning = { name = "gearsturn", sounds = { "gearsturn" } },
} )
