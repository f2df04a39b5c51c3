-- The demo's main flow: the title screen with its Play, Options and Quit
-- buttons, shown until the player quits or closes the window. While the
-- window is in the background a "Paused" sign lies over it.
local kAppBackground = kUserMessageBase + 1
local kAppForeground = kUserMessageBase + 2

-- Ends the game.
local function QuitNow()
  PostMessage( CreateNamedMessage( kQuitNow, "quit" ) )
end

local function ShowPaused()
  PushModal( "paused" )
  MakeDialog{
    Window{ name = "pausedsign", x = 0, y = 0, w = 800, h = 600,
      Bitmap{ name = "pausedimage", image = "images/paused.png", x = kCenter, y = kCenter },
    },
  }
end

-- The game draws its own pointer, with a shadow, while the system's is hidden.
local function AddPointer()
  if AddOverlayCursor then
    AddOverlayCursor{ name = "default", image = "images/cursor_arrow",
      shadow = "images/cursor_shadow", shadowxoffset = 3, shadowyoffset = 3 }
  end
end

-- Shown as text: '<' and '\' would be markup.
local function Plain( text )
  return (string.gsub( text, "([<\\])", "\\%1" ))
end

-- With the framework's profiles: a first start asks the player's name and
-- keeps it; a later one greets the saved player.
local function GreetPlayer()
  if not CreateNewUser then
    return
  end
  if GetNumUsers() == 0 then
    local name = DoModal( "scripts/newplayer.lua" )
    if name and name ~= "" then
      CreateNewUser( name )
      SetLabel( "greeting", "Welcome, " .. Plain( name ) )
    end
  elseif GetCurrentUserName() ~= "" then
    SetLabel( "greeting", "Welcome back, " .. Plain( GetCurrentUserName() ) )
  end
end

-- A button of the title's menu: the drawn states, a click mask at half
-- size, the click and roll-over sounds, and its caption. With the game's
-- window types "Button" is the framework's image button, which draws the
-- states and the caption itself and plays the sound list's sounds; the
-- engine's own button (scripts run without the game) takes its own keys.
function MenuButton( name, x, y, caption, extra )
  local states = { "images/ui/button.png", "images/ui/button_down.png", "images/ui/button_over.png" }
  local font = { "fonts/sans-bold.mvec", 18, { 1, 0.9, 0.7, 1 } }
  local t = { name = name, x = x, y = y, mask = "images/ui/button_mask.png" }
  if GameWindow then
    t.buttongraphics = states
    t.soundclick = "click"
    t.soundenter = "tick"
    t.text = "#" .. caption
    t.font = font
    t.fontrollover = { "fonts/sans-bold.mvec", 18, { 1, 1, 0.88, 1 } }
    t.textclickyoffset = 1
    t.alphadisabledfade = 0.6
    t.timedisabledfade = 200
  else
    t.graphics = states
    t.sound = "audio/click.ogg"
    t.rolloversound = "audio/tick.ogg"
    t[1] = Text{ name = "label", x = 0, y = 0, w = 160, h = 40, flags = kHAlignCenter + kVAlignCenter,
      font = font, label = "#" .. caption }
  end
  if extra then
    for key, value in pairs( extra ) do
      t[key] = value
    end
  end
  return Button( t )
end

-- Escape asks whether to leave: a panel drops in over a scrim with a trail
-- of sparks. "Yes" ends the game; "No" slides the panel away. Main never
-- asks again while the dialog is on top. Without the game's window types
-- Escape ends the demo at once.
function DisplayQuitVerify()
  if not DialogWindow then
    QuitNow()
    return
  end
  PushModal( "quitverify" )
  MakeDialog{
    GameWindow{ name = "quitscrim", x = 0, y = 0, w = 800, h = 600, scrim = true, scrimalpha = 0.6,
      DialogWindow{ name = "quitpanel", x = kCenter, y = 190, image = "dialogs/dialog",
        transform = { timeenter = 450, timeenterbounce = 160, timeexit = 350, moveenterbounce = 18 },
        soundin = "click", particles = { 0, 0, 400 }, particlescript = "assets/fx/dialogtrail.lua",
        Text{ name = "quitquestion", x = 0, y = 44, w = 400, h = 60, flags = kHAlignCenter,
          font = { "fonts/serif.mvec", 26, { 1, 0.84, 0.45, 1 } }, label = "#" .. GetString( "quitverify_title" ) },
        MenuButton( "yes", 30, 150, GetString( "yes" ), { command = QuitNow } ),
        MenuButton( "no", 210, 150, GetString( "no" ), { command = function() WindowReturn( "no" ) end } ),
      },
    },
  }
end

-- ---- The workshop's puzzles --------------------------------------------
-- The plaques, notes, skip bar and shade they share are the jigsaw's art.
local puzzleArt = "minigames/jigsaw/"
local puzzleParchment = { 0.24, 0.14, 0.06, 1 }

-- A button of the puzzle: its plaque in three states, rising to y 540.
local function PuzzleButton( name, x, command )
  local states = { puzzleArt .. name .. ".png", puzzleArt .. name .. "_down.png", puzzleArt .. name .. "_over.png" }
  return Button{ name = name, x = x, y = 610, command = command, buttongraphics = states, graphics = states,
    soundclick = "click", soundenter = "tick", alphadisabledfade = 0.35, timedisabledfade = 200 }
end

-- A note on the parchment, closed by its button.
local function PuzzleNote( name, text )
  return MinigameTutorial{ name = name, x = 0, y = 0, w = 800, h = 600,
    dialog = puzzleArt .. "tutorial.png", dialogx = 400, dialogy = 260, fadetime = 300,
    bounds = { x = 0, y = -22, w = 352, h = 136 }, font = { "fonts/sans.mvec", 22, puzzleParchment },
    tutorialtext = GetString( text ),
    Button{ name = name .. "ok", x = 320, y = 316,
      buttongraphics = { "images/ui/button.png", "images/ui/button_down.png", "images/ui/button_over.png" },
      soundclick = "click", soundenter = "tick", text = "#" .. GetString( "jigsaw_ok" ),
      font = { "fonts/sans-bold.mvec", 18, { 1, 0.9, 0.7, 1 } },
      fontrollover = { "fonts/sans-bold.mvec", 18, { 1, 1, 0.88, 1 } }, textclickyoffset = 1,
      command = function() HideMinigameTutorial( "ok" ) end } }
end

-- A puzzle of the workshop (scripts/minigames/safe.lua, spyglass.lua): its
-- description t with what it shares with the others (the shade, the
-- entrance, the skip's price and bar, the finale's sparks, the buttons and
-- the notes), help the string of its help note.
function WorkshopPuzzle( t, help )
  t.x, t.y, t.w, t.h = 0, 0, 800, 600
  t.scrim = puzzleArt .. "scrim.png"
  t.modifiers = { scrimfadetime = 400, scrimfademax = 0.85, windowfadetime = 500, buttonmovedelay = 80,
                  buttonmovedistance = 70, buttonmovetime = 350 }
  t.fadeoncomplete = true
  t.dialogintro = "intro"
  t.dialogcomplete = "complete"
  t.hintpenalty = { timepenalty = 30000, timefloat = 1400, distancefloat = 60, timewaver = 200, countwaver = 4,
                    distancewaver = 4, font = { "fonts/serif.mvec", 22, { 1, 0.45, 0.25, 1 } }, w = 200, h = 32 }
  t.finale = { particlescript = "assets/fx/coinsparks.lua", particlelength = 2200, timefinaletext = 500 }
  t.completionbonus = { font = { "fonts/serif.mvec", 26, { 1, 0.86, 0.5, 1 } }, text = GetString( "jigsaw_bonus" ),
                        x = 400, y = 40, w = 400, h = 40, flags = kHAlignCenter, dropshadowoffset = 2 }
  t.skipbar = { barx = 31, bary = -16, barwidth = 48, barfilly = 3, timetofillmin = 60000, timetofillinc = 15000,
                timebarfade = 400,
                frameleft = puzzleArt .. "bar_frameleft.png", framecenter = puzzleArt .. "bar_framecenter.png",
                frameright = puzzleArt .. "bar_frameright.png", fillleft = puzzleArt .. "bar_fillleft.png",
                fillcenter = puzzleArt .. "bar_fillcenter.png", fillright = puzzleArt .. "bar_fillright.png" }
  table.insert( t, PuzzleButton( "help", 586, function() ShowHelp() end ) )
  table.insert( t, PuzzleButton( "exit", 660, function() SkipMinigame() end ) )
  -- No command: its press reaches the main flow, which pauses.
  table.insert( t, PuzzleButton( "menu", 734 ) )
  table.insert( t, PuzzleNote( "tutorial", help ) )
  table.insert( t, PuzzleNote( "tutorialskip", "mg_tutorialskip" ) )
  return t
end

-- ---- The demo's location -------------------------------------------------
-- With the play screen the demo opens straight into location 1: a player
-- is made when there is none, the profile is loaded, and a profile that
-- has finished the demo's one location starts a new game (unless the
-- development switch names a location to start at). The pause
-- button opens a small pause dialog; the end of the location shows the
-- "location complete" panel (scripts/map.lua), whose buttons come back
-- here.
local function PauseDialog()
  GameplayPause()
  PushModal( "pausedialog" )
  MakeDialog{
    Window{ name = "pausescrim", x = 0, y = 0, w = 800, h = 600,
      Bitmap{ name = "pausepanel", image = "dialogs/pause.png", x = kCenter, y = 170 },
      Text{ name = "pausetitle", x = 200, y = 200, w = 400, h = 40, flags = kHAlignCenter,
        font = { "fonts/serif.mvec", 28, { 1, 0.84, 0.45, 1 } }, label = "pause_title" },
      MenuButton( "resume", 230, 300, GetString( "resume" ) ),
      MenuButton( "pausequit", 410, 300, GetString( "menu_quit" ) ),
    },
  }
end

local function PlayLocation()
  if GetNumUsers and CreateNewUser and GetNumUsers() == 0 then
    CreateNewUser( "Player" )
  end
  LoadProfile()
  -- The development switch EMBERWICK_LOCATION=N opens location N afresh.
  local start = tonumber( GetConfig( "startlocation", "" ) )
  if start and StartAtLocation then
    StartAtLocation( start )
  elseif GetCurrentLocation( true ) >= 1 then
    NewGame()
  end
  while true do
    PushModal( "gameplay" )
    ReadFile( "scripts/gameplay.lua" )
    local again = false
    while not again do
      local m = WaitForMessage()
      -- The completion panel's choice (scripts/map.lua), when it made one.
      local choice = gCompleteChoice
      gCompleteChoice = nil
      local name = choice or (m and m.type == kButtonPress and m.name)
      if name then
        if name == "pause" or name == "menu" then
          PauseDialog()
        elseif name == "resume" then
          PopModal( "pausedialog" )
          GameplayResume()
        elseif name == "pausequit" or name == "completequit" then
          QuitNow()
        elseif name == "playagain" then
          NewGame()
          again = true
        end
      end
    end
    PopModal( "gameplay" )
  end
end
-- ---------------------------------------------------------------------------

-- The workshop's piece-and-slot puzzles (scripts/minigames/chest.lua,
-- gears.lua, jar.lua, tiles.lua, tangram.lua) share their frame: the dusk
-- behind them, the panel minigames/NAME/panel.png (660 x 430, drawn by its
-- middle at 400, 300), the brass help and skip buttons below it, the skip
-- bar, the help overlay (the string NAME_help), the keeper's two lines
-- (the dialogs NAMEintro and NAMEcomplete) and the pick-up and drop
-- sounds. PieceAndSlotPuzzle makes the dialog of the window type `kind` (its
-- constructor, MinigameJar...) with that frame, a finale of `finale` ms and
-- the puzzle's own keys.
local function VariantButton( name, x, y, image, command )
  local path = "minigames/variants/" .. image
  return Button{ name = name, x = x, y = y,
    graphics = { path .. ".png", path .. "_down.png", path .. "_over.png" },
    soundclick = "click", soundenter = "tick", alphadisabledfade = 0.3, timedisabledfade = 200,
    command = command }
end

function PieceAndSlotPuzzle( kind, name, finale, keys )
  local serif = "fonts/serif.mvec"
  local t = { name = name, x = 0, y = 0, w = 800, h = 600,
    modifiers = { scrimfadetime = 400, scrimfademax = 0.75, windowfadetime = 400, buttonmovedelay = 80,
                  buttonmovedistance = 60, buttonmovetime = 350 },
    scrim = "minigames/variants/scrim.png",
    windowsprite = { sprite = "minigames/" .. name .. "/panel.png", xcenter = 330, ycenter = 215 },
    hintpenalty = { timepenalty = 30000, timefloat = 1400, distancefloat = 60, timewaver = 200, countwaver = 4,
                    distancewaver = 4, font = { serif, 22, { 1, 0.45, 0.25, 1 } }, w = 200, h = 32 },
    dialogintro = "intro", dialogcomplete = "complete", fadeoncomplete = true,
    finale = { particlescript = "gActive = 0", particlelength = finale, timefinaletext = 600 },
    completionbonus = { font = { serif, 26, { 1, 0.84, 0.45, 1 } }, text = GetString( "workshop_bonus" ),
                        x = 400, y = 60, w = 500, h = 40, flags = 5 },
    skipbar = { barx = 24, bary = 50, barwidth = 100, barfilly = 2, timetofillmin = 45000, timetofillinc = 15000,
                timebarfade = 400, frameleft = "hud/invbar_frameleft.png", framecenter = "hud/invbar_framecenter.png",
                frameright = "hud/invbar_frameright.png", fillleft = "hud/invbar_fillleft.png",
                fillcenter = "hud/invbar_fillcenter.png", fillright = "hud/invbar_fillright.png" },
    timetoholdpiece = 250, skippiecedelay = 180,
    soundplace = { name = name .. "place", sounds = { "itemdrop" } },
    sounddrop = { name = name .. "drop", sounds = { "tick" } },
    soundpickup = { name = name .. "pickup", sounds = { "itemclick" } },
    VariantButton( "help", 338, 532, "help", function() ShowHelp() end ),
    VariantButton( "exit", 414, 532, "skip", function() SkipMinigame() end ),
    MinigameTutorial{ name = "tutorial", x = 0, y = 0, w = 800, h = 600, dialog = "dialogs/dialog.png",
                      dialogx = 400, dialogy = 300, tutorialtext = GetString( name .. "_help" ), fadetime = 250,
                      bounds = { x = 30, y = 30, w = 340, h = 120 }, font = { serif, 20, { 1, 0.9, 0.7, 1 } },
      VariantButton( "ok", 376, 360, "help", function() HideMinigameTutorial( "ok" ) end ) },
  }
  for key, value in pairs( keys ) do
    t[key] = value
  end
  MakeDialog{ kind( t ) }
  dialogs = {
    [name .. "intro"] = { image = "keeper", text = "dlg_" .. name .. "intro", sound = "dlg_" .. name .. "intro" },
    [name .. "complete"] = { image = "keeper", text = "dlg_" .. name .. "complete",
                             sound = "dlg_" .. name .. "complete" },
  }
end

return function()
  if Gameplay then
    return PlayLocation()
  end
  AddPointer()
  PushModal( "title" )
  -- With the game's window types the title is a screen of its own: its
  -- music fades in, and the sparks of a dialog closed over it burn out
  -- there.
  MakeDialog{
    (GameWindow or Window){ name = "gamewindow", x = 0, y = 0, w = 800, h = 600, music = "music?group=1001",
      -- The whole window is painted: the root screen keeps what is not.
      Bitmap{ name = "backdrop", image = "images/backdrop.png", x = 0, y = 0 },
      Bitmap{ name = "picture", image = "images/title.png", x = kCenter, y = kCenter, scale = 2 },
      -- The title's caption: the game's name in the serif face with an
      -- outline, and a smaller centred line under it.
      Text{ name = "caption", x = 0, y = 24, w = 800, h = 72, flags = kHAlignCenter,
        font = { "fonts/serif.mvec", 34, { 1, 0.84, 0.45, 1 } },
        label = "#<outline color='#a0400c' size='2'>Emberwick</outline><br>"
             .. "<font face='fonts/sans.mvec' size='18' color='#e8dcc0'>a hidden-object adventure</font>" },
      MenuButton( "play", 140, 530, "Play" ),
      MenuButton( "options", 320, 530, "Options" ),
      MenuButton( "quit", 500, 530, "Quit" ),
      Text{ name = "greeting", x = 0, y = 506, w = 800, h = 20, flags = kHAlignCenter,
        font = { "fonts/sans.mvec", 16, { 0.91, 0.86, 0.75, 1 } }, label = "" },
      -- The sound level, 0 to 99 on the thumb; click and tick as it moves.
      Slider{ name = "soundlevel", x = 250, y = 572, w = 300, h = 24, xoffset = 18,
        railtop = "images/slider/railtop.png", railmiddle = "images/slider/railmiddle.png",
        railbottom = "images/slider/railbottom.png",
        graphics = { "images/slider/thumb.png", "images/slider/thumbdown.png", "images/slider/thumbover.png" },
        showvalue = true, flags = 5, font = { "fonts/sans-bold.mvec", 13, { 0.24, 0.12, 0.04, 1 } },
        soundclick = "click", soundtick = "tick" },
    },
  }
  -- A firefly drifting over the picture, there and back, glowing and dimming
  -- (when the program has the framework's window type for it).
  if AnimatedBitmap then
    MakeDialog{
      AnimatedBitmap{ name = "firefly", image = "anims/firefly", framespeed = 60, animation = "wrap",
        x = 180, y = 210,
        move = { beginx = 180, beginy = 210, endx = 610, endy = 290, duration = 5000,
                 smoothing = "introoutro", oscillate = true, loop = true, mindelay = 400, maxdelay = 900 },
        fade = { beginopacity = 1, endopacity = 0.2, duration = 1400, delay = 300,
                 smoothing = "introoutro", oscillate = true, loop = true },
      },
    }
  end
  -- The location map and its journey, opened from a button of its own.
  MakeDialog{ MenuButton( "map", 620, 16, "Map" ) }

  GreetPlayer()
  local paused = false
  while true do
    local m = WaitForMessage()
    if m and m.type == kButtonPress then
      if m.name == "options" then
        -- The dialog returns the name typed into it.
        local name = DoModal( "scripts/options.lua" )
        if name and name ~= "" then
          gPlayerName = name
          -- Shown as text: '<' and '\' would be markup.
          SetLabel( "greeting", "Welcome, " .. Plain( name ) )
        end
      elseif m.name == "map" then
        DisplayDialog{ "scripts/mapdemo.lua" }
      elseif m.name == "quit" then
        QuitNow()
      end
    elseif m and m.type == kAppBackground and not paused then
      paused = true
      ShowPaused()
    elseif m and m.type == kAppForeground and paused then
      paused = false
      PopModal( "paused" )
    end
  end
end
