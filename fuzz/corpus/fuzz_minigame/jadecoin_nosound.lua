minigame = { type = "MinigameJadeCoin", name = "coin", modifiers = {}, hintpenalty = {}, finale = {}, skipbar = {},
  timeintro = 0, timevisible = 0, timeoutro = 0, maxscalecoin = 0, bitmap = {} }
