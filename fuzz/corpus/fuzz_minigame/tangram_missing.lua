minigame = { type = "MinigameTangram", finale = { particlelength = 30 }, skipbar = { barwidth = 10 },
  pieceinfo = {}, slotinfo = {}, pieces = { { index = 0, triangles = 3 } },
  slots = { slot00 = { index = { 0 } } }, playfield = {}, maintriangle = {} }
