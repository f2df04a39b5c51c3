-- The workshop's meditation game: four stone statues stand on the altar
-- step of a small shrine, each holding a disc with an image (a lotus, the
-- moon, the sun, a koi). An old sage floats in before the moon window and
-- shows, in his thought, the image he wishes for; a click on the statue
-- holding it grants the wish, and he sways, fades and comes back with
-- another, never the same twice. Three wishes granted end the game. The
-- play screen runs this file with itself as parent when location 1 loads,
-- and starts the minigame when the figure on the workshop's shelf is
-- clicked.
--
-- The shrine picture covers x 50..750, y 50..490 (its point 350, 250 at
-- the screen's 400, 300). The statues' page (600 x 220) is centred at 400,
-- 370, statue k at x 175 + 150 k; the sage's page (300 x 200) at 400, 165;
-- the candles' (700 x 90) at 400, 455, along the altar step; the overlay,
-- the carved lintel, has its top-left corner at 50, 50. The buttons, bar,
-- note and veil are the sliding puzzle's.

local sans = "fonts/sans.mvec"
local serif = "fonts/serif.mvec"
local ink = { 0.24, 0.14, 0.06, 1 }
local shared = "minigames/slide/"
local art = "minigames/meditate/"

-- A button of the minigame: its plaque in three states.
local function PlaqueButton( name, x, command )
  return Button{ name = name, x = x, y = 540, command = command,
    buttongraphics = { shared .. name .. ".png", shared .. name .. "_down.png", shared .. name .. "_over.png" },
    graphics = { shared .. name .. ".png", shared .. name .. "_down.png", shared .. name .. "_over.png" },
    soundclick = "click", soundenter = "tick", alphadisabledfade = 0.35, timedisabledfade = 200 }
end

-- The help note and the one-time note about skipping, each closed by its
-- button (HideMinigameTutorial, the overlay's own global while it shows).
local function Note( name, text )
  return MinigameTutorial{ name = name, x = 0, y = 0, w = 800, h = 600,
    dialog = shared .. "note.png", dialogx = 400, dialogy = 260, fadetime = 300,
    bounds = { x = 22, y = 4, w = 352, h = 140 }, font = { sans, 18, ink },
    tutorialtext = GetString( text ),
    Button{ name = name .. "ok", x = 320, y = 316,
      buttongraphics = { "images/ui/button.png", "images/ui/button_down.png", "images/ui/button_over.png" },
      soundclick = "click", soundenter = "tick", text = "#" .. GetString( "meditate_ok" ),
      font = { "fonts/sans-bold.mvec", 18, { 1, 0.9, 0.7, 1 } },
      fontrollover = { "fonts/sans-bold.mvec", 18, { 1, 1, 0.88, 1 } }, textclickyoffset = 1,
      command = function() HideMinigameTutorial( "ok" ) end } }
end

MakeDialog{
  MinigameMeditate{ name = "meditate", x = 0, y = 0, w = 800, h = 600,
    modifiers = { scrimfadetime = 400, scrimfademax = 0.85, windowfadetime = 500, buttonmovedelay = 80,
                  buttonmovedistance = 70, buttonmovetime = 350 },
    scrim = shared .. "scrim.png",
    windowsprite = { sprite = art .. "shrine.png", xcenter = 350, ycenter = 250 },
    fadeoncomplete = true,
    cursordefault = "default", cursorpickup = "pickup", cursorrollover = "rollover",
    dialogintro = "intro", dialogcomplete = "complete",
    soundcomplete = "meditatecomplete",
    -- A skip costs as much as a hint would.
    hintpenalty = { timepenalty = 30000, timefloat = 1400, distancefloat = 60, timewaver = 200, countwaver = 4,
                    distancewaver = 4, font = { serif, 22, { 1, 0.45, 0.25, 1 } }, w = 200, h = 32 },
    finale = { particlescript = "assets/fx/meditatefinale.lua", particlelength = 2400, timefinaletext = 500 },
    completionbonus = { font = { serif, 26, { 1, 0.86, 0.5, 1 } }, text = GetString( "meditate_bonus" ),
                        x = 200, y = 16, w = 400, h = 40, flags = kHAlignCenter, dropshadowoffset = 2 },
    skipbar = { barx = 31, bary = -16, barwidth = 48, barfilly = 3, timetofillmin = 60000, timetofillinc = 15000,
                timebarfade = 400,
                frameleft = shared .. "bar_frameleft.png", framecenter = shared .. "bar_framecenter.png",
                frameright = shared .. "bar_frameright.png", fillleft = shared .. "bar_fillleft.png",
                fillcenter = shared .. "bar_fillcenter.png", fillright = shared .. "bar_fillright.png" },

    maximages = 4,
    numofguesses = 3,
    buddha = { image = art .. "statues", x = 400, y = 370, hilighttime = 450 },
    gramps = { image = art .. "gramps", x = 400, y = 165, fadetime = 700, wiggletime = 600, wigglecount = 1,
               wiggledistance = 6, floatdistance = 10, floattime = 1600 },
    candles = { image = art .. "candles", x = 400, y = 455, framespeed = 110, animation = "random" },
    overlay = { image = art .. "overlay.png", x = 50, y = 50 },
    soundfloat = { name = "meditatefloat", sounds = { "meditatefloat" } },

    PlaqueButton( "help", 586, function() ShowHelp() end ),
    PlaqueButton( "exit", 660, function() SkipMinigame() end ),
    -- No command: its press reaches the main flow, which pauses.
    PlaqueButton( "menu", 734 ),
    Note( "tutorial", "meditate_tutorial" ),
    Note( "tutorialskip", "meditate_tutorialskip" ),
  },
}

-- The keeper's lines at the start and the end, under the minigame's name.
dialogs = {
  meditateintro = { image = "keeper", text = "dlg_meditateintro", sound = "dlg_meditateintro" },
  meditatecomplete = { image = "keeper", text = "dlg_meditatecomplete", sound = "dlg_meditatecomplete" },
}
