local slots = {}
for row = 0, 2 do
  for column = 0, 2 do
    local index = row * 3 + column
    slots[string.format( "slot%02d", index )] = { x = 300 + 100 * column, y = 160 + 100 * row,
      index = { index }, sprite = { image = "minigames/jigsaw/slot" } }
  end
end
local homes = { { 112, 140 }, { 112, 290 }, { 112, 440 }, { 688, 140 }, { 688, 290 }, { 688, 440 },
                { 290, 478 }, { 400, 478 }, { 510, 478 } }
local pieces = {}
for index = 0, 8 do
  pieces[index + 1] = { index = index, x = homes[index + 1][1], y = homes[index + 1][2] }
end
minigame = { type = "MinigameJigsaw", name = "jigsaw", fadeoncomplete = true,
  modifiers = { scrimfadetime = 40, scrimfademax = 0.85, windowfadetime = 50, buttonmovedelay = 8,
                buttonmovedistance = 70, buttonmovetime = 35 },
  scrim = "minigames/jigsaw/scrim.png",
  windowsprite = { sprite = "minigames/jigsaw/board.png", xcenter = 198, ycenter = 238 },
  cursordefault = "", cursorpickup = "pickup", cursorrollover = "nosuch",
  dialogintro = "intro", dialogcomplete = "complete", soundcomplete = "jigsawcomplete",
  hintpenalty = { timepenalty = 30000, timefloat = 140, font = { "fonts/serif.mvec", 22, { 1, 0.45, 0.25, 1 } }, w = 200, h = 32 },
  finale = { particlescript = "gActive = 0", particlelength = 220, timefinaletext = 50 },
  completionbonus = { font = { "fonts/serif.mvec", 26 }, text = "bonus", x = 200, y = 40, w = 400, h = 40 },
  skipbar = { barx = 31, bary = -16, barwidth = 48, barfilly = 3, timetofillmin = 300, timetofillinc = 150,
              timebarfade = 40 },
  timetoholdpiece = 25, skippiecedelay = 15,
  pieceinfo = { image = "minigames/jigsaw/cutouts", movetime = 20, timehilight = 35, maxalphahilight = 0.35,
                minalphahilight = 0.1, indexpreoffset = 9 },
  slotinfo = { validdistance = 45, pieceholdtimefade = 20 },
  pieces = pieces, slots = slots,
  playfield = { { x = 0, y = 0, w = 800, h = 530 } },
  tutorial = { dialog = "minigames/jigsaw/tutorial.png", dialogx = 400, dialogy = 260, fadetime = 30,
               bounds = { x = 44, y = 34, w = 352, h = 140 }, font = { "fonts/sans.mvec", 22 }, tutorialtext = "help" },
  tutorialskip = { dialog = "minigames/jigsaw/tutorial.png", dialogx = 400, dialogy = 260, fadetime = 30,
                   bounds = { x = 44, y = 34, w = 352, h = 140 }, font = { "fonts/sans.mvec", 22 }, tutorialtext = "skip" } }
