-- The workshop's bomb: five wires hang from an iron panel, each plugged
-- into a socket not its own, while the bomb beeps. Pick a wire, then
-- another: the two change sockets. A wire's lamp lights green in its home
-- socket (its stripes count the sockets from the left); with all five
-- home the bomb falls silent. The play screen runs this file with itself
-- as parent when location 1 loads, and starts the minigame when the bomb
-- case on the workshop's bench is clicked.
--
-- The case's picture (640 x 460) lies at x 80..720, y 50..510; the panel
-- at y 90..220, the sockets along its lower edge at x 220 .. 580; the
-- wires' middles at y 310. The buttons and skip bar are the jigsaw's.

local sans = "fonts/sans.mvec"
local serif = "fonts/serif.mvec"
local parchment = { 0.24, 0.14, 0.06, 1 }
local art = "minigames/bomb/"
local shared = "minigames/jigsaw/"

local function BombButton( name, x, command )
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
      soundclick = "click", soundenter = "tick", text = "#" .. GetString( "bomb_ok" ),
      font = { "fonts/sans-bold.mvec", 18, { 1, 0.9, 0.7, 1 } },
      fontrollover = { "fonts/sans-bold.mvec", 18, { 1, 1, 0.88, 1 } }, textclickyoffset = 1,
      command = function() HideMinigameTutorial( "ok" ) end } }
end

-- The wires in their home order; the minigame deals the sockets out.
local wires = {
  info = { image = art .. "wires", led = art .. "led", tip = art .. "tip.png",
           timerollovermove = 150, timerolloveralpha = 400, timelift = 250, timetravel = 450,
           distancerollover = -8, distancelift = -50, alpharollover = 0.5,
           ledxoffset = 0, ledyoffset = -60, tipxoffset = -12, tipyoffset = -118 },
}
for index = 0, 4 do
  wires["wire" .. (index + 1)] = { index = index, x = 220 + 90 * index, y = 310 }
end

MakeDialog{
  MinigameBomb{ name = "bomb", x = 0, y = 0, w = 800, h = 600,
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
    completionbonus = { font = { serif, 26, { 1, 0.86, 0.5, 1 } }, text = GetString( "bomb_bonus" ),
                        x = 400, y = 40, w = 400, h = 40, flags = kHAlignCenter, dropshadowoffset = 2 },
    skipbar = { barx = 31, bary = -16, barwidth = 48, barfilly = 3, timetofillmin = 60000, timetofillinc = 15000,
                timebarfade = 400,
                frameleft = shared .. "bar_frameleft.png", framecenter = shared .. "bar_framecenter.png",
                frameright = shared .. "bar_frameright.png", fillleft = shared .. "bar_fillleft.png",
                fillcenter = shared .. "bar_fillcenter.png", fillright = shared .. "bar_fillright.png" },

    overlay = { image = art .. "panel.png", x = 130, y = 90 },
    wires = wires,
    -- Wires and panel stay inside the case.
    cliprect = { 90, 60, 620, 440 },
    skipdelay = 250,
    soundcablepull = { name = "bombcablepull", sounds = { "bombcablepull" } },
    soundcablepush = { name = "bombcablepush", sounds = { "bombcablepush" } },
    soundbombbeep = { name = "bombbeep", sounds = { "bombbeep" }, loop = true, delay = 800 },

    BombButton( "help", 586, function() ShowHelp() end ),
    BombButton( "exit", 660, function() SkipMinigame() end ),
    BombButton( "menu", 734 ),
    Note( "tutorial", "bomb_tutorial" ),
    Note( "tutorialskip", "bomb_tutorialskip" ),
  },
}

dialogs = {
  bombintro = { image = "keeper", text = "dlg_bombintro", sound = "dlg_bombintro" },
  bombcomplete = { image = "keeper", text = "dlg_bombcomplete", sound = "dlg_bombcomplete" },
}
