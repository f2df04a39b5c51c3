-- The workshop's wall safe: four drums of carved jade symbols between the
-- lock's handle and its keyhole. A click turns a drum on by one symbol; the
-- drums must read the keeper's mark (moon, fish, waves, sun) that his note
-- on the bench gives. Opening it shows the jade coin
-- (scripts/minigames/jadecoin.lua).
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

local safe = PuzzleBase{ name = "safe", x = 0, y = 0, w = 800, h = 490,
  windowsprite = { sprite = "minigames/safe/door.png", xcenter = 274, ycenter = 219 },
  soundcomplete = "safeopen",
  -- The drums: 64 x 96, a step of 76 from the first at (254, 192); the
  -- symbols from 0: moon, sun, fish, flame, waves.
  combination = { 0, 2, 4, 1 },
  startposition = { 3, 0, 1, 4 },
  keyposition = { x = 254, y = 192, xoffset = 76, yoffset = 0 },
  keysection = { numberofsymbols = 5, sprite = "minigames/safe/symbol%d", timeperframe = 45,
                 hilight = "minigames/safe/hilight.png", hilighttime = 220, hilightminalpha = 0.55,
                 hilightxoffset = 10, hilightyoffset = 10,
                 head = { image = "minigames/safe/head.png", x = -98, y = -17 },
                 tail = { image = "minigames/safe/tail.png", x = 72, y = -17 } },
  soundclick = { sounds = { "safeclick" } },
}
table.insert( safe, Overlay( "tutorial", "mg_safe_help", { "ok" } ) )
MakeDialog{ MinigameSafe( safe ) }

dialogs = {
  safeintro = { image = "keeper", text = "dlg_safeintro", sound = "dlg_safeintro" },
  safecomplete = { image = "keeper", text = "dlg_safecomplete", sound = "dlg_safecomplete" },
}
