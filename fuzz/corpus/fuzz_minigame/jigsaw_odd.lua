minigame = { type = "MinigameJigsaw", modifiers = {}, hintpenalty = {}, finale = {}, skipbar = { timetofillmin = -5 },
  lockcorrectpieces = true, lockinitialpieces = true, slotpiecespritecollision = true, timetoholdpiece = -1e30, skippiecedelay = 1e30,
  pieceinfo = { image = "../x", movetime = 1e99, timehilight = -3, indexpreoffset = -2147483648, indexpostoffset = 1e20 },
  slotinfo = { allowmultiplepieces = true, rejectincorrectpieces = true, validdistance = -1, scalespritecollision = 0 },
  pieces = { 1, "a", { index = 1e40, x = 0 / 0, y = 1e39 }, { index = -1 }, { index = 0, x = 5, y = 5 } },
  slots = { slot00 = { x = 1e30, index = { "z", 0 / 0, -1 }, startindex = -1 }, slot01 = { index = { 0 }, startindex = 0 },
    slot02 = { sprite = { image = "" }, index = {} }, slot04 = {} },
  playfield = { 3, { x = 2147483647, y = -2147483648, w = 2147483647, h = -1 }, { w = 800, h = 600 } } }
