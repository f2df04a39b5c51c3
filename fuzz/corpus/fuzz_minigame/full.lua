minigame = { type = "Minigame", name = "probe", fadeoncomplete = true, dialogintro = "intro", dialogcomplete = "complete",
  modifiers = { scrimfadetime = 100, scrimfademax = 0.5, windowfadetime = 50, buttonmovedelay = 10, buttonmovedistance = 30, buttonmovetime = 40 },
  scrim = "mg/scrim.png", windowsprite = { sprite = "mg/window.png", xcenter = 10, ycenter = 5 },
  hintpenalty = { timepenalty = 1000, timefloat = 50 },
  finale = { particlescript = "gActive = 0", particlelength = 100, timefinaletext = 30 },
  completionbonus = { text = "bonus", w = 100, h = 20 },
  skipbar = { barx = 1, bary = 2, barwidth = 30, timetofillmin = 100, timetofillinc = 50, timebarfade = 10, barfilly = 2 },
  tutorial = { bounds = { x = 1, y = 2, w = 50, h = 20 }, font = { "fonts/sans.mvec", 12, { 1, 1, 1, 1 } }, tutorialtext = "help", fadetime = 10 },
  tutorialskip = { bounds = { w = 50, h = 20 }, font = { "", 12 }, tutorialtext = "skip", fadetime = 0 } }
