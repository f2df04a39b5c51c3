minigame = { type = "MinigameJadeCoin", name = "coin", dialogcomplete = "_done",
  modifiers = { windowfadetime = 20, scrimfadetime = 20 }, hintpenalty = { timepenalty = 1000, timefloat = 50 },
  finale = { particlescript = "gActive = 0", particlelength = 50 },
  skipbar = { barwidth = 10, timetofillmin = 100 },
  particlescript = "function Update(t) end",
  positionstartx = 100, positionstarty = 500, positionendx = 400, positionendy = 250,
  timeintro = 100, timevisible = 100, timeoutro = 50, timerotationcoin = 40, timebobcoin = 60,
  maxscalecoin = 1.5, rotationcoin = 0.05, bobcoinx = 3, bobcoiny = 8,
  bitmap = { image = "coin/coin", framespeed = 30 }, soundhovercoin = { sounds = { "hover" }, loop = true } }
