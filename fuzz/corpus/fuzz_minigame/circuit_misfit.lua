minigame = { type = "MinigameGridCircuit", name = "circuit",
  modifiers = {}, hintpenalty = {}, finale = {}, skipbar = {},
  overlay = { sprite = 5 }, locationscript = "fuzz/location.lua",
  locationsource = [[pieces = { buttons = { button01 = {}, button02 = {}, button03 = {}, button04 = {}, button05 = {} },
    lightbulbs = { lightbulb01 = {}, lightbulb02 = {}, lightbulb03 = {}, lightbulb04 = {}, lightbulb05 = 3 },
    water = { water01 = {}, water02 = {}, water03 = {}, water04 = {}, water05 = "x" } }]],
  correctbuttons = {}, pipe = {}, sensor = {} }
