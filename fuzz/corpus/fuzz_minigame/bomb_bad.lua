minigame = { type = "MinigameBomb", name = "bomb", overlay = {}, cliprect = { -1, 1e20 },
  wires = { info = {}, wire1 = { index = 0, x = 5 }, wire2 = { index = 0, x = 5 }, wire4 = { index = 9 } } }
