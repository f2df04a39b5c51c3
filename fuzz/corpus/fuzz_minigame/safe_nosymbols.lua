minigame = { type = "MinigameSafe", name = "safe", modifiers = {}, hintpenalty = {}, finale = {}, skipbar = {},
  combination = { 1 }, startposition = { 0 }, keyposition = {},
  keysection = { numberofsymbols = 0, head = {}, tail = {} } }
