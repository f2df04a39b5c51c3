minigame = { type = "MinigameGridCircuit", name = "circuit",
  modifiers = {}, hintpenalty = {}, finale = {}, skipbar = {},
  overlay = {}, locationscript = "fuzz/location.lua", locationsource = "pieces = 7",
  correctbuttons = {}, pipe = {}, sensor = {} }
