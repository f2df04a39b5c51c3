minigame = { type = "MinigameSafe", name = "safe",
  modifiers = {}, hintpenalty = {}, finale = {}, skipbar = {},
  combination = { 4000000000, -1, 2.5 }, startposition = { 7 },
  keyposition = { x = 2147483647, y = -2147483648, xoffset = 99999999, yoffset = -99999999 },
  keysection = { numberofsymbols = 3, sprite = "%s%n%d", timeperframe = 0, head = {}, tail = {} } }
