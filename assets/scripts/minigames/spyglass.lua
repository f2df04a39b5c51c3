-- The spyglass at the workshop's window: the bay at dusk under the dark of
-- the eyepiece. The keeper names four things to look for, one after the
-- other; each shows only when its turn has come, and a click on it marks
-- it. After the second the keeper speaks again. The play screen runs this
-- file with itself as parent when location 1 loads.
--
-- The bay (800 x 475) fills the screen above the buttons; the eyepiece is
-- 220 square round the pointer, its clear glass a 170 square inside it.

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
  MinigameSpyglass( Puzzle( { name = "spyglass",
    windowsprite = { sprite = "minigames/spyglass/harbour.png", xcenter = 400, ycenter = 300 },
    viewfinder = { image = "minigames/spyglass/viewfinder", alpha = 0.9, w = 170, h = 170 },
    maxy = 475,
    sightings = {
      { image = "minigames/spyglass/ship.png", x = 640, y = 318 },
      { image = "minigames/spyglass/gull.png", x = 300, y = 118 },
      { image = "minigames/spyglass/lantern.png", x = 416, y = 290 },
      { image = "minigames/spyglass/kite.png", x = 120, y = 150 },
    },
    dialogsonfound = { 2 },
    soundshutter = { name = "shutter", sounds = { "shutter" } },
  }, "mg_spyglass_help" ) ),
}

-- The keeper's lines: at the start, after the second find (the window's
-- name, "_dialog_found" and the count) and at the end.
dialogs = {
  spyglassintro = { image = "keeper", text = "dlg_spyglassintro", sound = "dlg_spyglassintro" },
  spyglass_dialog_found2 = { image = "keeper", text = "dlg_spyglassfound2", sound = "dlg_spyglassfound2" },
  spyglasscomplete = { image = "keeper", text = "dlg_spyglasscomplete", sound = "dlg_spyglasscomplete" },
}
