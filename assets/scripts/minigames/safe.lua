-- The workshop's wall safe: four drums of carved jade symbols between the
-- lock's handle and its keyhole. A click turns a drum on by one symbol; the
-- drums must read the keeper's mark (moon, fish, waves, sun). Solving it
-- opens the safe in the workshop, where the jade coin waits
-- (scripts/minigames/jadecoin.lua). The play screen runs this file with
-- itself as parent when location 1 loads.
--
-- The door (560 x 330) lies at x 126..686, y 71..401; the drums, 64 x 96,
-- stand from (254, 192) a step of 76 apart.

local sans = "fonts/sans.mvec"
local serif = "fonts/serif.mvec"
local parchment = { 0.24, 0.14, 0.06, 1 }
-- The plaques, notes, skip bar and shade the workshop's puzzles share.
local shared = "minigames/jigsaw/"

-- A button of the puzzle: its plaque in three states, rising to y 540.
local function PuzzleButton( name, x, command )
  local states = { shared .. name .. ".png", shared .. name .. "_down.png", shared .. name .. "_over.png" }
  return Button{ name = name, x = x, y = 610, command = command, buttongraphics = states, graphics = states,
    soundclick = "click", soundenter = "tick", alphadisabledfade = 0.35, timedisabledfade = 200 }
end

-- A note on the parchment, closed by its button.
local function Note( name, text )
  return MinigameTutorial{ name = name, x = 0, y = 0, w = 800, h = 600,
    dialog = shared .. "tutorial.png", dialogx = 400, dialogy = 260, fadetime = 300,
    bounds = { x = 0, y = -22, w = 352, h = 136 }, font = { sans, 22, parchment },
    tutorialtext = GetString( text ),
    Button{ name = name .. "ok", x = 320, y = 316,
      buttongraphics = { "images/ui/button.png", "images/ui/button_down.png", "images/ui/button_over.png" },
      soundclick = "click", soundenter = "tick", text = "#" .. GetString( "jigsaw_ok" ),
      font = { "fonts/sans-bold.mvec", 18, { 1, 0.9, 0.7, 1 } },
      fontrollover = { "fonts/sans-bold.mvec", 18, { 1, 1, 0.88, 1 } }, textclickyoffset = 1,
      command = function() HideMinigameTutorial( "ok" ) end } }
end

-- What the puzzle shares with the workshop's others: the shade, the
-- entrance, the skip's price and bar, the finale's sparks, the buttons.
local function Puzzle( t, help )
  t.x, t.y, t.w, t.h = 0, 0, 800, 600
  t.scrim = shared .. "scrim.png"
  t.modifiers = { scrimfadetime = 400, scrimfademax = 0.85, windowfadetime = 500, buttonmovedelay = 80,
                  buttonmovedistance = 70, buttonmovetime = 350 }
  t.fadeoncomplete = true
  t.dialogintro = "intro"
  t.dialogcomplete = "complete"
  t.hintpenalty = { timepenalty = 30000, timefloat = 1400, distancefloat = 60, timewaver = 200, countwaver = 4,
                    distancewaver = 4, font = { serif, 22, { 1, 0.45, 0.25, 1 } }, w = 200, h = 32 }
  t.finale = { particlescript = "assets/fx/coinsparks.lua", particlelength = 2200, timefinaletext = 500 }
  t.completionbonus = { font = { serif, 26, { 1, 0.86, 0.5, 1 } }, text = GetString( "jigsaw_bonus" ),
                        x = 400, y = 40, w = 400, h = 40, flags = kHAlignCenter, dropshadowoffset = 2 }
  t.skipbar = { barx = 31, bary = -16, barwidth = 48, barfilly = 3, timetofillmin = 60000, timetofillinc = 15000,
                timebarfade = 400,
                frameleft = shared .. "bar_frameleft.png", framecenter = shared .. "bar_framecenter.png",
                frameright = shared .. "bar_frameright.png", fillleft = shared .. "bar_fillleft.png",
                fillcenter = shared .. "bar_fillcenter.png", fillright = shared .. "bar_fillright.png" }
  table.insert( t, PuzzleButton( "help", 586, function() ShowHelp() end ) )
  table.insert( t, PuzzleButton( "exit", 660, function() SkipMinigame() end ) )
  -- No command: its press reaches the main flow, which pauses.
  table.insert( t, PuzzleButton( "menu", 734 ) )
  table.insert( t, Note( "tutorial", help ) )
  table.insert( t, Note( "tutorialskip", "mg_tutorialskip" ) )
  return t
end

MakeDialog{
  MinigameSafe( Puzzle( { name = "safe",
    windowsprite = { sprite = "minigames/safe/door.png", xcenter = 274, ycenter = 229 },
    soundcomplete = "safeopen",
    -- The symbols from 0: moon, sun, fish, flame, waves.
    combination = { 0, 2, 4, 1 },
    startposition = { 3, 0, 1, 4 },
    keyposition = { x = 254, y = 192, xoffset = 76, yoffset = 0 },
    keysection = { numberofsymbols = 5, sprite = "minigames/safe/symbol%d", timeperframe = 45,
                   hilight = "minigames/safe/hilight.png", hilighttime = 220, hilightminalpha = 0.55,
                   hilightxoffset = 10, hilightyoffset = 10,
                   head = { image = "minigames/safe/head.png", x = -98, y = -17 },
                   tail = { image = "minigames/safe/tail.png", x = 72, y = -17 } },
    soundclick = { name = "safeclick", sounds = { "safeclick" } },
  }, "mg_safe_help" ) ),
}

-- The keeper's lines at the start and the end, under the minigame's name.
dialogs = {
  safeintro = { image = "keeper", text = "dlg_safeintro", sound = "dlg_safeintro" },
  safecomplete = { image = "keeper", text = "dlg_safecomplete", sound = "dlg_safecomplete" },
}
