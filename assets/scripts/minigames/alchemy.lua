-- The apothecary's alchemy: three gems in the niche of an alchemist's rack,
-- three vials (ruby, emerald and sapphire) on its shelf. Each gem wants
-- its own colours, in any order; the gems are served left to right. A
-- wanted colour makes the gem pulse, its last one completes it; any other
-- (or one it already has) wipes what it had. The play screen runs this
-- file with itself as parent when location 3 loads, and starts the
-- minigame when the herbs are put into the still in the cellar.
--
-- The niche's picture (640 x 460) lies at x 80..720, y 50..510; the gems
-- at y 145, the rack from y 330, the vials' middles at y 300. The buttons
-- and the skip bar are the jigsaw's, at the lower right.

local sans = "fonts/sans.mvec"
local serif = "fonts/serif.mvec"
local parchment = { 0.24, 0.14, 0.06, 1 }
local art = "minigames/alchemy/"
local shared = "minigames/jigsaw/"

local function AlchemyButton( name, x, command )
  return Button{ name = name, x = x, y = 610, command = command,
    buttongraphics = { shared .. name .. ".png", shared .. name .. "_down.png", shared .. name .. "_over.png" },
    graphics = { shared .. name .. ".png", shared .. name .. "_down.png", shared .. name .. "_over.png" },
    soundclick = "click", soundenter = "tick", alphadisabledfade = 0.35, timedisabledfade = 200 }
end

local function Note( name, text )
  return MinigameTutorial{ name = name, x = 0, y = 0, w = 800, h = 600,
    dialog = shared .. "tutorial.png", dialogx = 400, dialogy = 260, fadetime = 300,
    bounds = { x = 0, y = -22, w = 352, h = 136 }, font = { sans, 22, parchment },
    tutorialtext = GetString( text ),
    Button{ name = name .. "ok", x = 320, y = 316,
      buttongraphics = { "images/ui/button.png", "images/ui/button_down.png", "images/ui/button_over.png" },
      soundclick = "click", soundenter = "tick", text = "#" .. GetString( "alchemy_ok" ),
      font = { "fonts/sans-bold.mvec", 18, { 1, 0.9, 0.7, 1 } },
      fontrollover = { "fonts/sans-bold.mvec", 18, { 1, 1, 0.88, 1 } }, textclickyoffset = 1,
      command = function() HideMinigameTutorial( "ok" ) end } }
end

-- A vial: its letter, its place and the way it tilts (toward the middle),
-- and its splash where its drop lands behind the rack.
local kDropOffset, kLift, kDrop = 34, -40, 80
local function Vial( colour, letter, x, turn )
  return { image = art .. "vial_" .. colour, index = letter, x = x, y = 300, turndirection = turn,
           particle = { script = "assets/fx/alchemysplash.lua",
                        data = { dLocus = { x + kDropOffset * turn, 300 + kLift + kDrop } } } }
end

MakeDialog{
  MinigameAlchemy{ name = "alchemy", x = 0, y = 0, w = 800, h = 600,
    modifiers = { scrimfadetime = 400, scrimfademax = 0.85, windowfadetime = 500, buttonmovedelay = 80,
                  buttonmovedistance = 70, buttonmovetime = 350 },
    scrim = shared .. "scrim.png",
    windowsprite = { sprite = art .. "back.png", xcenter = 320, ycenter = 250 },
    fadeoncomplete = true,
    cursordefault = "default", cursorpickup = "pickup", cursorrollover = "rollover",
    dialogintro = "intro", dialogcomplete = "complete",
    soundcomplete = "jigsawcomplete",
    hintpenalty = { timepenalty = 30000, timefloat = 1400, distancefloat = 60, timewaver = 200, countwaver = 4,
                    distancewaver = 4, font = { serif, 22, { 1, 0.45, 0.25, 1 } }, w = 200, h = 32 },
    finale = { particlescript = "assets/fx/jigsawfinale.lua", particlelength = 2200, timefinaletext = 500 },
    completionbonus = { font = { serif, 26, { 1, 0.86, 0.5, 1 } }, text = GetString( "alchemy_bonus" ),
                        x = 400, y = 40, w = 400, h = 40, flags = kHAlignCenter, dropshadowoffset = 2 },
    skipbar = { barx = 31, bary = -16, barwidth = 48, barfilly = 3, timetofillmin = 60000, timetofillinc = 15000,
                timebarfade = 400,
                frameleft = shared .. "bar_frameleft.png", framecenter = shared .. "bar_framecenter.png",
                frameright = shared .. "bar_frameright.png", fillleft = shared .. "bar_fillleft.png",
                fillcenter = shared .. "bar_fillcenter.png", fillright = shared .. "bar_fillright.png" },

    stand = { image = art .. "stand.png", x = 140, y = 330 },
    standfront = { image = art .. "standfront.png", x = 140, y = 362 },
    fireglow = { image = art .. "fireglow.png", x = 290, y = 372, glowtime = 900 },
    -- The vials, their drops and splashes stay inside the niche.
    cliprect = { x = 90, y = 60, w = 620, h = 344 },
    gems = {
      info = { timeactivate = 500, timepulse = 450,
               soundpulse = { name = "alchemypulse", sounds = { "tick" } } },
      gem1 = { image = art .. "gem", needed = "rs", x = 320, y = 145 },
      gem2 = { image = art .. "gem", needed = "e", x = 400, y = 145 },
      gem3 = { image = art .. "gem", needed = "res", x = 480, y = 145 },
    },
    vials = {
      info = { timeviallift = 300, timevialrotate = 250, timedroprotate = 300, timedropmove = 350,
               timerolloveralpha = 350, timerollovermove = 150,
               distanceviallift = kLift, distancestopperlift = -58, distancedrop = kDrop,
               distancerollover = -6, distancedropoffset = kDropOffset, alpharollover = 0.45,
               rotatevial = 0.09, rotatedrop = 0.12 },
      vial1 = Vial( "ruby", "r", 250, 1 ),
      vial2 = Vial( "emerald", "e", 400, -1 ),
      vial3 = Vial( "sapphire", "s", 550, -1 ),
    },
    sounds = {
      soundbottle = { name = "alchemybottle", sounds = { "alchemybottle" } },
      soundfire = { name = "alchemyfire", sounds = { "alchemyfire" }, loop = true },
      sounddrop = { name = "alchemydrop", sounds = { "alchemydrop" } },
    },

    AlchemyButton( "help", 586, function() ShowHelp() end ),
    AlchemyButton( "exit", 660, function() SkipMinigame() end ),
    AlchemyButton( "menu", 734 ),
    Note( "tutorial", "alchemy_tutorial" ),
    Note( "tutorialskip", "alchemy_tutorialskip" ),
  },
}

dialogs = {
  alchemyintro = { image = "keeper", text = "dlg_alchemyintro", sound = "dlg_alchemyintro" },
  alchemycomplete = { image = "keeper", text = "dlg_alchemycomplete", sound = "dlg_alchemycomplete" },
}
