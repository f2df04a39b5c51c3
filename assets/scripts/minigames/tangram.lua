-- The tangram board (MinigameTangram): two triangles and a rhombus fill
-- the great triangle (400, 111), (209, 427), (591, 426). A piece's
-- triangles are given round its picture's middle, which a slot's
-- "trianglepoint" places: the three triangle places (top, lower left,
-- lower right) and the rhombus's one. A triangle on the lower left
-- leaves the rhombus no room, so it is refused until that place is free.
-- The frame every workshop puzzle shares (panel, buttons, skip bar, help,
-- the keeper's lines NAMEintro and NAMEcomplete) is PieceAndSlotPuzzle's, in
-- scripts/mainloop.lua.
PieceAndSlotPuzzle( MinigameTangram, "tangram", 2000, {
    returnpiecesonmiss = true,
    pieceinfo = { image = "minigames/tangram/shapes", movetime = 300, timehilight = 350,
                  maxalphahilight = 0.3, minalphahilight = 0.1 },
    slotinfo = { validdistance = 40, rejectincorrectpieces = true },
    maintriangle = { ax = 400, ay = 111, bx = 209, by = 427, cx = 591, cy = 426 },
    playfieldtriangle = { ax = 400, ay = -400, bx = -500, by = 700, cx = 1300, cy = 700 },
    pieces = {
      { index = 0, x = 170, y = 250,
        triangles = { triangle00 = { ax = 0, ay = -100, bx = -90, by = 50, cx = 90, cy = 50 } } },
      { index = 1, x = 598, y = 176,
        triangles = { triangle00 = { ax = -45, ay = -75, bx = -135, by = 75, cx = 45, cy = 75 },
                      triangle01 = { ax = -45, ay = -75, bx = 135, by = -75, cx = 45, cy = 75 } } },
      { index = 2, x = 636, y = 404,
        triangles = { triangle00 = { ax = 0, ay = -100, bx = -90, by = 50, cx = 90, cy = 50 } } },
    },
    slots = {
      slot00 = { x = 400, y = 220, index = { 0, 2 }, trianglepoint = { x = 400, y = 220 } },
      slot01 = { x = 490, y = 370, index = { 0, 2 }, trianglepoint = { x = 490, y = 370 } },
      slot02 = { x = 355, y = 345, index = { 1 }, trianglepoint = { x = 355, y = 345 } },
      slot03 = { x = 310, y = 370, index = { 0, 2 }, trianglepoint = { x = 310, y = 370 } },
    },
    playfield = { { x = 80, y = 95, w = 640, h = 400 } },
} )
