minigame = { type = "MinigameMeditate", name = "meditate", maximages = 4294967295, numofguesses = 0,
  candles = {}, buddha = { hilighttime = -1 }, gramps = { fadetime = 0, wiggletime = 3, wigglecount = 100000,
  wiggledistance = 1e30, floattime = 0 }, overlay = { image = "" } }
