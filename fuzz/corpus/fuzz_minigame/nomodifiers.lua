minigame = { hintpenalty = {}, skipbar = {} }
