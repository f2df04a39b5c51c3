minigame = { type = "MinigameMahjong", name = "tiles", modifiers = { windowfadetime = 20 },
  finale = { particlescript = "gActive = 0", particlelength = 50 }, skipbar = { barwidth = 10, timetofillmin = 100 },
  pieceinfo = { image = "jig/pieces", movetime = 30 }, slotinfo = { validdistance = 500 }, returnpiecesonmiss = true,
  pieces = { { index = 0, x = 100, y = 200 }, { index = 1, x = 300, y = 200 }, { index = 2, x = 200, y = 100 },
    { index = 3, x = 0/0, y = 0/0 }, { index = 4, x = 200, y = 100 } },
  slots = { slot00 = { x = 150, y = 150, index = { 0 }, startindex = 4 }, slot01 = { x = 300, y = 150, index = { 1 } } },
  playfield = { { x = 0, y = 0, w = 800, h = 600 } } }
