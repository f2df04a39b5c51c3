minigame = { type = "MinigamePuzzleSlide", name = "slide", tilefadetime = -5,
  slots = { startx = 2147483600, starty = -2147483600, width = 1e12, height = 0.5, image = "../x", movetime = -1 },
  solution = { 0, 99, -4, 3.7, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } }
