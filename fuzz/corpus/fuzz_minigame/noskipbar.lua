minigame = { modifiers = {}, finale = {}, hintpenalty = {}, tutorial = { font = {} }, tutorialskip = { bounds = {} } }
