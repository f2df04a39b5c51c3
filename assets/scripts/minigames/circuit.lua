-- The water circuit in the workshop: sixteen push buttons on a 4 by 4 grid,
-- joined by glass tubes along the rows, the columns and both diagonals.
-- Pressing a button lights its lamp and sends water down all eight of its
-- lines to the edge of the board; a button the water has reached cannot be
-- used again. Light four lamps so that no two share a line.

local sans = "fonts/sans.mvec"
local serif = "fonts/serif.mvec"
local cream = { 1, 0.93, 0.78, 1 }

-- The help and the one-time skip tutorial: a parchment box over the board,
-- closed by its buttons.
local function Overlay( name, text, buttons )
  local t = { name = name, x = 0, y = 0, w = 800, h = 600,
    dialog = "dialogs/dialog.png", dialogx = 400, dialogy = 235, fadetime = 250,
    tutorialtext = text, bounds = { x = 0, y = -22, w = 330, h = 130 },
    font = { serif, 19, cream } }
  for i, button in ipairs( buttons ) do
    t[i] = button
  end
  return MinigameTutorial( t )
end

MakeDialog{ MinigameGridCircuit{ name = "circuit", x = 0, y = 0, w = 800, h = 600,
  scrim = "minigames/circuit/scrim.png",
  windowsprite = { sprite = "minigames/circuit/board.png", xcenter = 220, ycenter = 280 },
  modifiers = { scrimfadetime = 400, scrimfademax = 1, windowfadetime = 400,
    buttonmovedelay = 60, buttonmovedistance = 40, buttonmovetime = 250 },
  hintpenalty = PuzzleSkipPrice(),
  finale = { particlescript = "assets/fx/circuitfinale.lua", particlelength = 2200, timefinaletext = 400 },
  -- Centred under the buttons (x, y its middle), where it hides nothing of
  -- the solved board.
  completionbonus = { font = { serif, 24, cream }, text = GetString( "circuit_bonus" ), w = 300, h = 40,
    x = 400, y = 540, flags = kHAlignCenter },
  -- The skip bar, centred under the Skip button (160 x 40), as the bar's
  -- tray draws its parts.
  skipbar = { barx = 80, bary = 46, barwidth = 120, barfilly = 2, timetofillmin = 30000, timetofillinc = 5000,
    timebarfade = 300, frameleft = "hud/invbar_frameleft.png", framecenter = "hud/invbar_framecenter.png",
    frameright = "hud/invbar_frameright.png", fillleft = "hud/invbar_fillleft.png",
    fillcenter = "hud/invbar_fillcenter.png", fillright = "hud/invbar_fillright.png" },
  fadeoncomplete = true,
  cursordefault = "default", cursorpickup = "pickup", cursorrollover = "rollover",
  dialogintro = "intro", dialogcomplete = "complete",
  soundcomplete = "areacomplete",

  -- The circuit.
  overlay = { sprite = "minigames/circuit/overlay.png", x = 180, y = 20 },
  locationscript = "scripts/minigames/circuit/board.lua",
  pipe = { timefill = 180, image = "minigames/circuit/pipe%02d.png" },
  sensor = { buttonimage = "minigames/circuit/button", lightbulbimage = "minigames/circuit/bulb" },
  soundwater = { sounds = { "circuitwater" } },
  numbertolight = 4,
  timefail = 220,
  failflashcount = 2,
  timeskipfade = 500,
  -- Shown on a skip: no two of these share a row, a column or a diagonal.
  correctbuttons = { 2, 8, 9, 15 },

  MenuButton( "help", 230, 482, GetString( "circuit_helpbutton" ),
    { command = function() ShowHelp() end } ),
  MenuButton( "exit", 410, 482, GetString( "circuit_skipbutton" ),
    { command = function() SkipMinigame() end } ),

  Overlay( "tutorial", GetString( "circuit_help" ), {
    MenuButton( "helpclose", 320, 296, GetString( "circuit_helpclose" ),
      { command = function() HideMinigameTutorial( "close" ) end } ) } ),
  Overlay( "tutorialskip", GetString( "circuit_skiptutorial" ), {
    MenuButton( "skiptutorialclose", 320, 296, GetString( "circuit_helpclose" ),
      { command = function() HideMinigameTutorial( "close" ) end } ) } ),
} }

-- What the keeper says as the circuit opens and once it is solved, in his
-- voice (the build speaks each line under its own name).
dialogs = KeeperLines( "circuit" )
