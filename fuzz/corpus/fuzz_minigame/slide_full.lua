minigame = { type = "MinigamePuzzleSlide", name = "slide", fadeoncomplete = true,
  modifiers = { windowfadetime = 20 }, hintpenalty = { timepenalty = 1000, timefloat = 50 },
  finale = { particlescript = "gActive = 0", particlelength = 50 },
  skipbar = { barwidth = 10, timetofillmin = 100 },
  tilefadetime = 30,
  slots = { startx = 0, starty = 0, width = 10, height = 10, image = "slide/tiles", movetime = 40 },
  solution = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0 },
  soundslide = { sounds = { "slide" } } }
