minigame = { type = "MinigameGridCircuit", name = "circuit",
  modifiers = {}, hintpenalty = {}, finale = { particlelength = 10 }, skipbar = {},
  overlay = {}, locationscript = "fuzz/location.lua",
  locationsource = [[pieces = { buttons = { button01 = { x = 0, y = 0 }, button02 = { x = 100 }, button03 = {}, button04 = {} },
    lightbulbs = { lightbulb01 = {}, lightbulb02 = {}, lightbulb03 = {}, lightbulb04 = {} },
    water = { water01 = {}, water02 = {}, water03 = {} } }]],
  correctbuttons = { 1, 4 }, pipe = { image = "%s" }, sensor = { buttonimage = "b%%%d" },
  numbertolight = 4294967296, timefail = -5, failflashcount = 0.5 }
