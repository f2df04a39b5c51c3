minigame = { type = "MinigameSpyglass", name = "spy",
  modifiers = { windowfadetime = 20 }, hintpenalty = { timepenalty = 1000, timefloat = 50 },
  finale = { particlescript = "gActive = 0", particlelength = 50 },
  skipbar = { barwidth = 10, timetofillmin = 100 },
  viewfinder = { image = "spy/finder", alpha = 0.7, w = 150, h = 100 }, maxy = 420,
  sightings = { { image = "spy/a.png", x = 0, y = 0 }, { image = "spy/b.png", x = 300, y = 200 }, "x",
    { image = "spy/c.png", x = 700, y = 400 } },
  dialogsonfound = { 1, 2, 3, 300 }, soundshutter = { sounds = { "shutter" } } }
