-- The tangram board (MinigameTangram) of the chapel (location 7): five
-- pieces fill the great triangle (400, 108), (208, 426), (592, 426), cut
-- in ninths (rows of triangles 128 wide and 106 high): two triangles, two
-- rhombi leaning either way and a trapezoid of three. A piece's triangles
-- are given round its picture's middle, which a slot's "trianglepoint"
-- places; there is a slot wherever a piece's shape lies on the grid inside
-- the great triangle, and a piece goes in only where it covers none of
-- another, so a piece laid in the wrong place leaves the others no room.
-- The slots list one answer first, in an order a player may lay it.
-- The frame every workshop puzzle shares (panel, buttons, skip bar, help,
-- the keeper's lines NAMEintro and NAMEcomplete) is PieceAndSlotPuzzle's, in
-- scripts/mainloop.lua.
PieceAndSlotPuzzle( MinigameTangram, "tangram", 2000, {
    returnpiecesonmiss = true,
    pieceinfo = { image = "minigames/tangram/shapes", movetime = 300, timehilight = 350,
                  maxalphahilight = 0.3, minalphahilight = 0.1 },
    -- Places of one shape stand 64 apart: a drop goes to the nearest.
    slotinfo = { validdistance = 30, rejectincorrectpieces = true },
    -- A little larger than the drawn one, so that the grid's corners lie
    -- inside it rather than on its edges.
    maintriangle = { ax = 400, ay = 100, bx = 198, by = 432, cx = 602, cy = 432 },
    playfieldtriangle = { ax = 400, ay = -400, bx = -500, by = 700, cx = 1300, cy = 700 },
    pieces = {
      { index = 0, x = 150, y = 160,
        triangles = { triangle00 = { ax = 0, ay = -53, bx = -64, by = 53, cx = 64, cy = 53 } } },
      { index = 1, x = 650, y = 160,
        triangles = { triangle00 = { ax = 0, ay = -53, bx = -64, by = 53, cx = 64, cy = 53 } } },
      { index = 2, x = 160, y = 300,
        triangles = { triangle00 = { ax = -32, ay = -53, bx = -96, by = 53, cx = 32, cy = 53 }, triangle01 = { ax = -32, ay = -53, bx = 96, by = -53, cx = 32, cy = 53 } } },
      { index = 3, x = 640, y = 300,
        triangles = { triangle00 = { ax = -96, ay = -53, bx = 32, by = -53, cx = -32, cy = 53 }, triangle01 = { ax = 32, ay = -53, bx = -32, by = 53, cx = 96, cy = 53 } } },
      { index = 4, x = 200, y = 440,
        triangles = { triangle00 = { ax = -64, ay = -53, bx = -128, by = 53, cx = 0, cy = 53 }, triangle01 = { ax = -64, ay = -53, bx = 64, by = -53, cx = 0, cy = 53 }, triangle02 = { ax = 64, ay = -53, bx = 0, by = 53, cx = 128, cy = 53 } } },
    },
    slots = {
      slot00 = { x = 400, y = 161, index = { 0, 1 }, trianglepoint = { x = 400, y = 161 } },
      slot01 = { x = 368, y = 267, index = { 2 }, trianglepoint = { x = 368, y = 267 } },
      slot02 = { x = 464, y = 267, index = { 0, 1 }, trianglepoint = { x = 464, y = 267 } },
      slot03 = { x = 336, y = 373, index = { 4 }, trianglepoint = { x = 336, y = 373 } },
      slot04 = { x = 496, y = 373, index = { 3 }, trianglepoint = { x = 496, y = 373 } },
      slot05 = { x = 336, y = 267, index = { 0, 1 }, trianglepoint = { x = 336, y = 267 } },
      slot06 = { x = 272, y = 373, index = { 0, 1 }, trianglepoint = { x = 272, y = 373 } },
      slot07 = { x = 400, y = 373, index = { 0, 1 }, trianglepoint = { x = 400, y = 373 } },
      slot08 = { x = 528, y = 373, index = { 0, 1 }, trianglepoint = { x = 528, y = 373 } },
      slot09 = { x = 304, y = 373, index = { 2 }, trianglepoint = { x = 304, y = 373 } },
      slot10 = { x = 432, y = 373, index = { 2 }, trianglepoint = { x = 432, y = 373 } },
      slot11 = { x = 432, y = 267, index = { 3 }, trianglepoint = { x = 432, y = 267 } },
      slot12 = { x = 368, y = 373, index = { 3 }, trianglepoint = { x = 368, y = 373 } },
      slot13 = { x = 400, y = 267, index = { 4 }, trianglepoint = { x = 400, y = 267 } },
      slot14 = { x = 464, y = 373, index = { 4 }, trianglepoint = { x = 464, y = 373 } },
    },
    playfield = { { x = 80, y = 95, w = 640, h = 400 } },
} )
