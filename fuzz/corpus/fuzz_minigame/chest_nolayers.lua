minigame = { type = "MinigameChest", finale = { particlelength = 30 }, skipbar = { barwidth = 10 },
  pieceinfo = {}, slotinfo = {}, pieces = { { index = 0 } }, slots = { slot00 = { index = { 0 } } }, playfield = {},
  layers = { bottom = 7, animation = "x" } }
