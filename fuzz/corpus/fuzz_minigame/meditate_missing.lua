minigame = { type = "MinigameMeditate", name = "meditate", maximages = 0, numofguesses = 5,
  candles = {}, buddha = {}, gramps = {} }
