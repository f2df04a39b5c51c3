minigame = { type = "MinigameSpyglass", name = "spy", modifiers = {}, hintpenalty = {}, finale = {}, skipbar = {},
  viewfinder = { alpha = 1e300, w = 2147483647, h = -2147483648 }, maxy = -1e20, sightings = {} }
