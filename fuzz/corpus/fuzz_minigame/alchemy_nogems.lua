minigame = { type = "MinigameAlchemy", name = "alchemy",
  stand = {}, standfront = {}, cliprect = {}, fireglow = { glowtime = -1 },
  vials = { info = {}, vial1 = { index = "a", particle = {} }, vial3 = { index = "b" } },
  gems = { info = {}, gem2 = { needed = "a" } } }
