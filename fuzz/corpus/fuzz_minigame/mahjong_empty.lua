minigame = { type = "MinigameMahjong", finale = { particlelength = 30 }, skipbar = { barwidth = 10 },
  pieceinfo = {}, slotinfo = {}, pieces = {}, slots = {}, playfield = { { w = 800, h = 600 } } }
