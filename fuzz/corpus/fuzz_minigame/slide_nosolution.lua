minigame = { type = "MinigamePuzzleSlide", name = "slide", slots = { width = 10, height = 10 },
  solution = "not a table" }
