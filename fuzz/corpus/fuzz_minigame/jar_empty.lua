minigame = { type = "MinigameJar", finale = { particlelength = 30 }, skipbar = { barwidth = 10 },
  introslidetime = -5, introslidetimedelay = 4e9, introslidedistance = 0/0,
  pieceinfo = {}, slotinfo = {}, pieces = {}, slots = { slot00 = { index = { 0 } } }, playfield = {} }
