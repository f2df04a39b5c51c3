-- The spyglass at the workshop's window: the bay at dusk under the dark of
-- the eyepiece. The keeper names four things to look for, one after the
-- other; each is seen only when its turn comes, and a click on it marks it.
local cream = { 1, 0.9, 0.7, 1 }
local sans = "fonts/sans.mvec"

-- A button of the minigame's row under its window.
local function MinigameButton( name, x, y, label, command )
  return MenuButton( name, x, y, GetString( label ), { command = command } )
end

-- An overlay on the dialog panel: its text and the buttons that close it
-- (each closes it under its own name).
local function Overlay( name, text, buttons )
  local t = { name = name, x = 0, y = 0, w = 800, h = 490, dialog = "dialogs/dialog.png", dialogx = 400, dialogy = 230,
              tutorialtext = GetString( text ), fadetime = 250, bounds = { x = 30, y = 28, w = 340, h = 112 },
              font = { sans, 18, cream } }
  for i, b in ipairs( buttons ) do
    t[i] = MenuButton( b, 400 - 90 * table.getn( buttons ) + 180 * ( i - 1 ) + 10, 280, GetString( "mg_" .. b ),
                       { command = function() HideMinigameTutorial( b ) end } )
  end
  return MinigameTutorial( t )
end

-- What every puzzle of the workshop shares: the shade over the room, the
-- timing of its entrance, the skip's penalty and bar, the finale's sparks.
local function PuzzleBase( t )
  t.scrim = "minigames/jadecoin/scrim.png"
  t.modifiers = { scrimfadetime = 500, scrimfademax = 0.85, windowfadetime = 600,
                  buttonmovedelay = 80, buttonmovedistance = 60, buttonmovetime = 400 }
  t.dialogintro = "intro"
  t.dialogcomplete = "complete"
  t.fadeoncomplete = true
  t.hintpenalty = { timepenalty = 60000, timefloat = 1500, font = { sans, 22, { 1, 0.5, 0.4, 1 } },
                    text = "#" .. GetString( "mg_penalty" ), w = 300, h = 40 }
  t.finale = { particlescript = "assets/fx/coinsparks.lua", particlelength = 2200, timefinaletext = 600 }
  t.completionbonus = { font = { "fonts/serif.mvec", 30, { 1, 0.84, 0.45, 1 } },
                        text = "#" .. GetString( "mg_bonus" ), x = 200, y = 40, w = 400, h = 50 }
  t.skipbar = { barx = 80, bary = 44, barwidth = 120, barfilly = 3, timetofillmin = 60000, timetofillinc = 15000,
                timebarfade = 400,
                frameleft = "minigames/safe/barframeleft.png", framecenter = "minigames/safe/barframe.png",
                frameright = "minigames/safe/barframeright.png", fillleft = "minigames/safe/barfillleft.png",
                fillcenter = "minigames/safe/barfill.png", fillright = "minigames/safe/barfillright.png" }
  table.insert( t, MinigameButton( "help", 230, 430, "mg_help", function() ShowHelp() end ) )
  table.insert( t, MinigameButton( "exit", 410, 430, "mg_skip", function() SkipMinigame() end ) )
  table.insert( t, Overlay( "tutorialskip", "mg_skiptutorial", { "ok", "skip" } ) )
  return t
end

local spyglass = PuzzleBase{ name = "spyglass", x = 0, y = 0, w = 800, h = 490,
  windowsprite = { sprite = "minigames/spyglass/harbour.png", xcenter = 400, ycenter = 300 },
  -- The eyepiece is 220 square; its glass a 170 square inside it.
  viewfinder = { image = "minigames/spyglass/viewfinder", alpha = 0.9, w = 170, h = 170 },
  maxy = 475,
  sightings = {
    { image = "minigames/spyglass/ship.png", x = 640, y = 318 },
    { image = "minigames/spyglass/gull.png", x = 300, y = 118 },
    { image = "minigames/spyglass/lantern.png", x = 416, y = 290 },
    { image = "minigames/spyglass/kite.png", x = 120, y = 150 },
  },
  dialogsonfound = { 2 },
  soundshutter = { sounds = { "shutter" } },
}
table.insert( spyglass, Overlay( "tutorial", "mg_spyglass_help", { "ok" } ) )
MakeDialog{ MinigameSpyglass( spyglass ) }

dialogs = {
  spyglassintro = { image = "keeper", text = "dlg_spyglassintro", sound = "dlg_spyglassintro" },
  spyglass_dialog_found2 = { image = "keeper", text = "dlg_spyglassfound2", sound = "dlg_spyglassfound2" },
  spyglasscomplete = { image = "keeper", text = "dlg_spyglasscomplete", sound = "dlg_spyglasscomplete" },
}
