minigame = { type = "MinigameJar", name = "jar", modifiers = { windowfadetime = 20 },
  finale = { particlescript = "gActive = 0", particlelength = 50 }, skipbar = { barwidth = 10, timetofillmin = 100 },
  introslidetime = 30, introslidetimedelay = 5, introslidedistance = 300,
  pieceinfo = { image = "jig/pieces", movetime = 30 }, slotinfo = { validdistance = 300 },
  pieces = { { index = 0, x = 400, y = 300 }, { index = 1, x = 500, y = 300 }, { index = 2, x = 1e30, y = -1e30 } },
  slots = { slot00 = { x = 150, y = 150, index = { 0 }, startindex = 0 }, slot01 = { x = 300, y = 150, index = { 1 } } },
  playfield = { { x = 0, y = 0, w = 800, h = 600 } } }
