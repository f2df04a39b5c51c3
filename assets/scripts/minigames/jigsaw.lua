-- The harbour's picture puzzle: a painting of the lighthouse at dusk cut
-- into nine pieces (tools/art/cut-jigsaw), laid loose round a tray in which
-- each has its cell. The play screen runs this file with itself as parent
-- when a location that lists it loads (location 2), and starts the
-- minigame when the jigsaw's box on the quay is clicked.
--
-- The tray's painting (300 x 300) lies at x 250..550, y 90..390; its
-- cells are the slots slot00 .. slot08, row by row, each taking the piece
-- of its own number. The buttons rise from below the window to the lower
-- right (y 540), the skip bar just above the skip button.

local sans = "fonts/sans.mvec"
local serif = "fonts/serif.mvec"
local parchment = { 0.24, 0.14, 0.06, 1 }
local art = "minigames/jigsaw/"

local kCell, kLeft, kTop = 100, 250, 90

-- A button of the minigame: its plaque in three states.
local function JigsawButton( name, x, command )
  return Button{ name = name, x = x, y = 610, command = command,
    buttongraphics = { art .. name .. ".png", art .. name .. "_down.png", art .. name .. "_over.png" },
    graphics = { art .. name .. ".png", art .. name .. "_down.png", art .. name .. "_over.png" },
    soundclick = "click", soundenter = "tick", alphadisabledfade = 0.35, timedisabledfade = 200 }
end

-- The help note and the one-time note about skipping, each closed by its
-- button (HideMinigameTutorial, the overlay's own global while it shows).
local function Note( name, text )
  return MinigameTutorial{ name = name, x = 0, y = 0, w = 800, h = 600,
    dialog = art .. "tutorial.png", dialogx = 400, dialogy = 260, fadetime = 300,
    -- The text box's middle, from the middle of the note.
    bounds = { x = 0, y = -22, w = 352, h = 136 }, font = { sans, 22, parchment },
    tutorialtext = GetString( text ),
    Button{ name = name .. "ok", x = 320, y = 316,
      buttongraphics = { "images/ui/button.png", "images/ui/button_down.png", "images/ui/button_over.png" },
      soundclick = "click", soundenter = "tick", text = "#" .. GetString( "jigsaw_ok" ),
      font = { "fonts/sans-bold.mvec", 18, { 1, 0.9, 0.7, 1 } },
      fontrollover = { "fonts/sans-bold.mvec", 18, { 1, 1, 0.88, 1 } }, textclickyoffset = 1,
      command = function() HideMinigameTutorial( "ok" ) end } }
end

-- The slots: one per cell, each right with its own piece alone.
local slots = {}
for row = 0, 2 do
  for column = 0, 2 do
    local index = row * 3 + column
    slots[string.format( "slot%02d", index )] = {
      x = kLeft + kCell * column + kCell / 2, y = kTop + kCell * row + kCell / 2,
      index = { index }, sprite = { image = art .. "slot" } }
  end
end

-- Where the loose pieces lie at the start: down the two sides and along
-- the bottom. The minigame deals the pieces among these places.
local pieces = {}
local homes = { { 112, 120 }, { 112, 265 }, { 112, 410 }, { 688, 120 }, { 688, 265 }, { 688, 410 },
                { 290, 470 }, { 400, 470 }, { 510, 470 } }
for index = 0, 8 do
  pieces[index + 1] = { index = index, x = homes[index + 1][1], y = homes[index + 1][2] }
end

MakeDialog{
  MinigameJigsaw{ name = "jigsaw", x = 0, y = 0, w = 800, h = 600,
    modifiers = { scrimfadetime = 400, scrimfademax = 0.85, windowfadetime = 500, buttonmovedelay = 80,
                  buttonmovedistance = 70, buttonmovetime = 350 },
    scrim = art .. "scrim.png",
    windowsprite = { sprite = art .. "board.png", xcenter = 198, ycenter = 258 },
    fadeoncomplete = true,
    cursordefault = "default", cursorpickup = "pickup", cursorrollover = "rollover",
    dialogintro = "intro", dialogcomplete = "complete",
    soundcomplete = "jigsawcomplete",
    -- A skip costs as much as a hint would.
    hintpenalty = { timepenalty = 30000, timefloat = 1400, distancefloat = 60, timewaver = 200, countwaver = 4,
                    distancewaver = 4, font = { serif, 22, { 1, 0.45, 0.25, 1 } }, w = 200, h = 32 },
    finale = { particlescript = "assets/fx/jigsawfinale.lua", particlelength = 2200, timefinaletext = 500 },
    -- The bonus line, centred on (x, y).
    completionbonus = { font = { serif, 26, { 1, 0.86, 0.5, 1 } }, text = GetString( "jigsaw_bonus" ),
                        x = 400, y = 40, w = 400, h = 40, flags = kHAlignCenter,
                        dropshadowoffset = 2 },
    skipbar = { barx = 31, bary = -16, barwidth = 48, barfilly = 3, timetofillmin = 60000, timetofillinc = 15000,
                timebarfade = 400,
                frameleft = art .. "bar_frameleft.png", framecenter = art .. "bar_framecenter.png",
                frameright = art .. "bar_frameright.png", fillleft = art .. "bar_fillleft.png",
                fillcenter = art .. "bar_fillcenter.png", fillright = art .. "bar_fillright.png" },

    timetoholdpiece = 250, skippiecedelay = 150, returnpiecesonmiss = false,
    pieceinfo = { image = art .. "cutouts", movetime = 200, timehilight = 350, maxalphahilight = 0.35,
                  minalphahilight = 0.1, indexpreoffset = 9 },
    slotinfo = { validdistance = 45, pieceholdtimefade = 200 },
    pieces = pieces,
    slots = slots,
    -- The whole screen above the buttons is the table.
    playfield = { { x = 0, y = 0, w = 800, h = 530 } },
    soundpickup = { name = "jigsawpickup", sounds = { "jigsawpickup" } },
    sounddrop = { name = "jigsawdrop", sounds = { "jigsawdrop" } },
    soundplace = { name = "jigsawplace", sounds = { "jigsawplace" } },

    JigsawButton( "help", 586, function() ShowHelp() end ),
    JigsawButton( "exit", 660, function() SkipMinigame() end ),
    -- No command: its press reaches the main flow, which pauses.
    JigsawButton( "menu", 734 ),
    Note( "tutorial", "jigsaw_tutorial" ),
    Note( "tutorialskip", "jigsaw_tutorialskip" ),
  },
}

-- The keeper's lines at the start and the end, under the minigame's name.
dialogs = {
  jigsawintro = { image = "keeper", text = "dlg_jigsawintro", sound = "dlg_jigsawintro" },
  jigsawcomplete = { image = "keeper", text = "dlg_jigsawcomplete", sound = "dlg_jigsawcomplete" },
}
