minigame = { type = "MinigameJigsaw", modifiers = {}, hintpenalty = {}, finale = {}, skipbar = {},
  pieceinfo = {}, slotinfo = {}, pieces = { { index = 3 } },
  slots = { slot00 = { startindex = 3 }, slot01 = { startindex = 9 }, slot02 = {} },
  playfield = {}, sounddrop = { sounds = { "none" } } }
