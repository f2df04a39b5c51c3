minigame = { modifiers = { scrimfadetime = -5, windowfadetime = 1e300, buttonmovedelay = 4294967295, buttonmovedistance = 1e12, buttonmovetime = 0/0 },
  finale = { particlelength = 0, particlescript = "../../etc/passwd" }, hintpenalty = { timepenalty = -1e20, countwaver = 1e9 },
  skipbar = { barwidth = 1e9, timetofillmin = 0, timetofillinc = -1e10, frameleft = "../x.png" },
  tutorial = { bounds = { w = 4e9, h = 1 }, font = { "x", 4000000000 }, tutorialtext = string.rep("w ", 300) } }
