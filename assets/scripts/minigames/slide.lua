-- The sliding puzzle of the tiled picture on the apothecary's potting
-- shed: a painting of a mountain temple at dawn
-- cut into sixteen tiles, fifteen in a wooden tray and the lower right
-- square left empty. A click on a tile beside the gap slides it in; the
-- painting whole (as the small copy beside the tray shows it) ends the
-- puzzle. The play screen runs this file with itself as parent when
-- location 3 loads, and starts the minigame when the tiled picture in
-- the herb garden is clicked.
--
-- The tray's recess lies at x 190..550, y 60..420 (the board picture's
-- point 240, 270 sits at the screen's 400, 300); its cells are 90 pixels
-- square. The buttons sit at the lower right, the skip bar just above the
-- skip button. The buttons, bar, note and veil are shared with the
-- meditation game.

local sans = "fonts/sans.mvec"
local serif = "fonts/serif.mvec"
local ink = { 0.24, 0.14, 0.06, 1 }
local art = "minigames/slide/"

-- A button of the minigame: its plaque in three states.
local function PlaqueButton( name, x, command )
  return Button{ name = name, x = x, y = 540, command = command,
    buttongraphics = { art .. name .. ".png", art .. name .. "_down.png", art .. name .. "_over.png" },
    graphics = { art .. name .. ".png", art .. name .. "_down.png", art .. name .. "_over.png" },
    soundclick = "click", soundenter = "tick", alphadisabledfade = 0.35, timedisabledfade = 200 }
end

-- The help note and the one-time note about skipping, each closed by its
-- button (HideMinigameTutorial, the overlay's own global while it shows).
local function Note( name, text )
  return MinigameTutorial{ name = name, x = 0, y = 0, w = 800, h = 600,
    dialog = art .. "note.png", dialogx = 400, dialogy = 260, fadetime = 300,
    bounds = { x = 22, y = 4, w = 352, h = 140 }, font = { sans, 18, ink },
    tutorialtext = GetString( text ),
    Button{ name = name .. "ok", x = 320, y = 316,
      buttongraphics = { "images/ui/button.png", "images/ui/button_down.png", "images/ui/button_over.png" },
      soundclick = "click", soundenter = "tick", text = "#" .. GetString( "slide_ok" ),
      font = { "fonts/sans-bold.mvec", 18, { 1, 0.9, 0.7, 1 } },
      fontrollover = { "fonts/sans-bold.mvec", 18, { 1, 1, 0.88, 1 } }, textclickyoffset = 1,
      command = function() HideMinigameTutorial( "ok" ) end } }
end

MakeDialog{
  MinigamePuzzleSlide{ name = "slide", x = 0, y = 0, w = 800, h = 600,
    modifiers = { scrimfadetime = 400, scrimfademax = 0.85, windowfadetime = 500, buttonmovedelay = 80,
                  buttonmovedistance = 70, buttonmovetime = 350 },
    scrim = art .. "scrim.png",
    windowsprite = { sprite = art .. "board.png", xcenter = 240, ycenter = 270 },
    fadeoncomplete = true,
    cursordefault = "default", cursorpickup = "pickup", cursorrollover = "rollover",
    dialogintro = "intro", dialogcomplete = "complete",
    soundcomplete = "slidecomplete",
    -- A skip costs as much as a hint would.
    hintpenalty = { timepenalty = 30000, timefloat = 1400, distancefloat = 60, timewaver = 200, countwaver = 4,
                    distancewaver = 4, font = { serif, 22, { 1, 0.45, 0.25, 1 } }, w = 200, h = 32 },
    finale = { particlescript = "assets/fx/slidefinale.lua", particlelength = 2200, timefinaletext = 500 },
    completionbonus = { font = { serif, 26, { 1, 0.86, 0.5, 1 } }, text = GetString( "slide_bonus" ),
                        x = 200, y = 16, w = 400, h = 40, flags = kHAlignCenter, dropshadowoffset = 2 },
    skipbar = { barx = 31, bary = -16, barwidth = 48, barfilly = 3, timetofillmin = 60000, timetofillinc = 15000,
                timebarfade = 400,
                frameleft = art .. "bar_frameleft.png", framecenter = art .. "bar_framecenter.png",
                frameright = art .. "bar_frameright.png", fillleft = art .. "bar_fillleft.png",
                fillcenter = art .. "bar_fillcenter.png", fillright = art .. "bar_fillright.png" },

    -- The board: frame n of the tiles is the square n of the painting,
    -- row by row; the gap belongs at the lower right.
    tilefadetime = 400,
    slots = { startx = 190, starty = 60, width = 90, height = 90, image = art .. "tiles", movetime = 160 },
    solution = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0 },
    soundslide = { name = "slidemove", sounds = { "slidemove" } },

    PlaqueButton( "help", 586, function() ShowHelp() end ),
    PlaqueButton( "exit", 660, function() SkipMinigame() end ),
    -- No command: its press reaches the main flow, which pauses.
    PlaqueButton( "menu", 734 ),
    Note( "tutorial", "slide_tutorial" ),
    Note( "tutorialskip", "slide_tutorialskip" ),
  },
}

-- The keeper's lines at the start and the end, under the minigame's name.
dialogs = {
  slideintro = { image = "keeper", text = "dlg_slideintro", sound = "dlg_slideintro" },
  slidecomplete = { image = "keeper", text = "dlg_slidecomplete", sound = "dlg_slidecomplete" },
}
