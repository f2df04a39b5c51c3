minigame = { type = "MinigameJigsaw", modifiers = {}, hintpenalty = {}, finale = {}, skipbar = {},
  pieces = {}, slots = {}, pieceinfo = {}, slotinfo = {} }
