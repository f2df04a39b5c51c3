-- The demo's main flow, the road from the splash to the credits: the splash
-- (scripts/splash.lua) hands over to the main menu (scripts/mainmenu.lua);
-- Play goes where the player's profile stands (a new game to the first
-- story panel, then the map, then location 1; a finished location to the
-- map; the eighth finished to the second panel; a location in progress back
-- into it). The screens it opens hand back through the globals below
-- (ContinueMap, SwapWithStoryboard, StoryboardComplete, ContinueForward), and
-- each leaves the next step to the main loop, which runs it once the script
-- that asked for it has returned. While the window is in the background a
-- "Paused" sign lies over it.
local kAppBackground = kUserMessageBase + 1
local kAppForeground = kUserMessageBase + 2

-- The profile screen's buttons (scripts/profiles.lua) and the locations of
-- the game (the play screen counts them too).
kMaxProfileButtons = 5
kLocations = 9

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

-- Shown as text: '<' and '\' would be markup, and an argument that starts
-- with '%' would name another string.
function Plain( text )
  return (string.gsub( text, "([<\\%%])", "\\%1" ))
end

-- A button of the menus: the drawn states, a click mask at half size, the
-- click and roll-over sounds, and its caption. With the game's window types
-- "Button" is the framework's image button, which draws the states and the
-- caption itself and plays the sound list's sounds; the engine's own button
-- (scripts run without the game) takes its own keys.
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
  -- On the splash Escape is a key like any other: it shortens the splash.
  if gSplashOn then
    return
  end
  if not DialogWindow then
    QuitNow()
    return
  end
  PushModal( "quitverify" )
  gQuitAsked = true
  MakeDialog{
    GameWindow{ name = "quitscrim", x = 0, y = 0, w = 800, h = 600, scrim = true, scrimalpha = 0.6,
      DialogWindow{ name = "quitpanel", x = kCenter, y = 190, image = "dialogs/dialog",
        transform = { timeenter = 450, timeenterbounce = 160, timeexit = 350, moveenterbounce = 18 },
        soundin = "click", particles = { 0, 0, 400 }, particlescript = "assets/fx/dialogtrail.lua",
        Text{ name = "quitquestion", x = 0, y = 44, w = 400, h = 60, flags = kHAlignCenter,
          font = { "fonts/serif.mvec", 26, { 1, 0.84, 0.45, 1 } }, label = "#" .. GetString( "quitverify_title" ) },
        MenuButton( "yes", 30, 150, GetString( "yes" ), { command = QuitNow } ),
        MenuButton( "no", 210, 150, GetString( "no" ), { command = function()
          gQuitAsked = false
          WindowReturn( "no" )
        end } ),
      },
    },
  }
end

-- ---- The workshop's puzzles --------------------------------------------
-- The two looks of the workshop's framed puzzles: the jigsaw's (parchment
-- notes, plaques placed at y 610, below the window, from where they rise)
-- and the sliding puzzle's (the meditation game's too: paper notes,
-- plaques placed at y 540). Each names the folder of its plaques, notes,
-- skip bar and shade.
local kPuzzleLooks = {
  jigsaw = { art = "minigames/jigsaw/", buttony = 610, note = "tutorial.png",
             notebounds = { x = 0, y = -22, w = 352, h = 136 }, notesize = 22, bonusx = 400, bonusy = 40 },
  slide = { art = "minigames/slide/", buttony = 540, note = "note.png",
            notebounds = { x = 22, y = 4, w = 352, h = 140 }, notesize = 18, bonusx = 400, bonusy = 16 },
}
local puzzleParchment = { 0.24, 0.14, 0.06, 1 }

-- What a hint or a skip costs: half a minute on the player's time, the
-- price floating up from the pointer, wavering, and fading (unseen until
-- then). The play screen's hints, the journal, the circuit and every puzzle
-- of the workshop charge it.
function PuzzleSkipPrice()
  return { timepenalty = 30000, timefloat = 1400, distancefloat = 60, timewaver = 200, countwaver = 4,
           distancewaver = 4, font = { "fonts/serif.mvec", 22, { 1, 0.45, 0.25, 1 } }, w = 200, h = 32,
           text = GetString( "penalty_time" ), alpha = 0 }
end

-- A button of the puzzle: its plaque in three states. Only "buttongraphics":
-- the engine's own "graphics" would draw the plaque a second time, without
-- the disabled fade.
local function PuzzleButton( look, name, x, command )
  local path = look.art .. name
  return Button{ name = name, x = x, y = look.buttony, command = command,
    buttongraphics = { path .. ".png", path .. "_down.png", path .. "_over.png" },
    soundclick = "click", soundenter = "tick", alphadisabledfade = 0.35, timedisabledfade = 200 }
end

-- A note on the parchment (or paper), closed by its button, which says ok.
local function PuzzleNote( look, name, text, ok )
  return MinigameTutorial{ name = name, x = 0, y = 0, w = 800, h = 600,
    dialog = look.art .. look.note, dialogx = 400, dialogy = 260, fadetime = 300,
    bounds = { x = look.notebounds.x, y = look.notebounds.y, w = look.notebounds.w, h = look.notebounds.h },
    font = { "fonts/sans.mvec", look.notesize, puzzleParchment },
    tutorialtext = GetString( text ),
    Button{ name = name .. "ok", x = 320, y = 316,
      buttongraphics = { "images/ui/button.png", "images/ui/button_down.png", "images/ui/button_over.png" },
      soundclick = "click", soundenter = "tick", text = "#" .. GetString( ok ),
      font = { "fonts/sans-bold.mvec", 18, { 1, 0.9, 0.7, 1 } },
      fontrollover = { "fonts/sans-bold.mvec", 18, { 1, 1, 0.88, 1 } }, textclickyoffset = 1,
      command = function() HideMinigameTutorial( "ok" ) end } }
end

-- A puzzle of the workshop (scripts/minigames/alchemy.lua, bomb.lua,
-- jigsaw.lua, meditate.lua, safe.lua, slide.lua, spyglass.lua): its
-- description t with what it shares with the others (the shade, the
-- entrance, the skip's price and bar, the finale's sparks, the bonus line,
-- the buttons and the notes). A key t sets itself stays; a table t gives
-- for one of the shared tables (finale, completionbonus...) replaces only
-- the fields it names. words names the strings: help (the help note),
-- skip (the note about skipping, "mg_tutorialskip" unless given), ok (the
-- notes' button, "jigsaw_ok") and bonus (the bonus line, "jigsaw_bonus");
-- a string instead names all four, NAME_tutorial, NAME_tutorialskip,
-- NAME_ok and NAME_bonus. look is "jigsaw" (unless given) or "slide".
function WorkshopPuzzle( t, words, look )
  look = kPuzzleLooks[look or "jigsaw"]
  if type( words ) == "string" then
    words = { help = words .. "_tutorial", skip = words .. "_tutorialskip", ok = words .. "_ok",
              bonus = words .. "_bonus" }
  end
  local art = look.art
  local shared = {
    x = 0, y = 0, w = 800, h = 600,
    scrim = art .. "scrim.png",
    modifiers = { scrimfadetime = 400, scrimfademax = 0.85, windowfadetime = 500, buttonmovedelay = 80,
                  buttonmovedistance = 70, buttonmovetime = 350 },
    fadeoncomplete = true,
    dialogintro = "intro",
    dialogcomplete = "complete",
    hintpenalty = PuzzleSkipPrice(),
    finale = { particlescript = "assets/fx/coinsparks.lua", particlelength = 2200, timefinaletext = 500 },
    -- The bonus line, centred on (x, y).
    completionbonus = { font = { "fonts/serif.mvec", 26, { 1, 0.86, 0.5, 1 } },
                        text = GetString( words.bonus or "jigsaw_bonus" ), x = look.bonusx, y = look.bonusy,
                        w = 400, h = 40, flags = kHAlignCenter, dropshadowoffset = 2 },
    skipbar = { barx = 31, bary = -16, barwidth = 48, barfilly = 3, timetofillmin = 60000, timetofillinc = 15000,
                timebarfade = 400,
                frameleft = art .. "bar_frameleft.png", framecenter = art .. "bar_framecenter.png",
                frameright = art .. "bar_frameright.png", fillleft = art .. "bar_fillleft.png",
                fillcenter = art .. "bar_fillcenter.png", fillright = art .. "bar_fillright.png" },
  }
  for key, value in pairs( shared ) do
    local own = t[key]
    if own == nil then
      t[key] = value
    elseif type( own ) == "table" and type( value ) == "table" then
      for field, setting in pairs( value ) do
        if own[field] == nil then
          own[field] = setting
        end
      end
    end
  end
  local ok = words.ok or "jigsaw_ok"
  table.insert( t, PuzzleButton( look, "help", 586, function() ShowHelp() end ) )
  table.insert( t, PuzzleButton( look, "exit", 660, function() SkipMinigame() end ) )
  -- No command: its press reaches the main flow, which pauses.
  table.insert( t, PuzzleButton( look, "menu", 734 ) )
  table.insert( t, PuzzleNote( look, "tutorial", words.help, ok ) )
  table.insert( t, PuzzleNote( look, "tutorialskip", words.skip or "mg_tutorialskip", ok ) )
  return t
end

-- The keeper's lines at the start and the end of the minigame `name` (the
-- dialogs NAMEintro and NAMEcomplete), with any more in `more`.
function KeeperLines( name, more )
  local lines = more or {}
  for _, moment in ipairs{ "intro", "complete" } do
    local line = "dlg_" .. name .. moment
    lines[name .. moment] = { image = "keeper", text = line, sound = line }
  end
  return lines
end

-- The workshop's piece-and-slot puzzles (scripts/minigames/chest.lua,
-- gears.lua, jar.lua, tiles.lua, tangram.lua) share their frame: the dusk
-- behind them, the panel minigames/NAME/panel.png (660 x 430, drawn by its
-- middle at 400, 300), the brass help and skip buttons below it, the skip
-- bar, the help overlay (the string NAME_help), the keeper's two lines
-- (the dialogs NAMEintro and NAMEcomplete) and the pick-up and drop
-- sounds. PieceAndSlotPuzzle makes the dialog of the window type `kind` (its
-- constructor, MinigameJar...) with that frame, a finale of `finale` ms and
-- the puzzle's own keys.
--
-- PictureButton is their buttons' maker, and the journal's (scripts/
-- minigames/journal.lua): a button drawn in three states (PICTURE.png,
-- PICTURE_down.png, PICTURE_over.png), faded while disabled.
function PictureButton( name, x, y, picture, command )
  return Button{ name = name, x = x, y = y,
    buttongraphics = { picture .. ".png", picture .. "_down.png", picture .. "_over.png" },
    soundclick = "click", soundenter = "tick", alphadisabledfade = 0.3, timedisabledfade = 200,
    command = command }
end

local function VariantButton( name, x, y, image, command )
  return PictureButton( name, x, y, "minigames/variants/" .. image, command )
end

function PieceAndSlotPuzzle( kind, name, finale, keys )
  local serif = "fonts/serif.mvec"
  local t = { name = name, x = 0, y = 0, w = 800, h = 600,
    modifiers = { scrimfadetime = 400, scrimfademax = 0.75, windowfadetime = 400, buttonmovedelay = 80,
                  buttonmovedistance = 60, buttonmovetime = 350 },
    scrim = "minigames/variants/scrim.png",
    windowsprite = { sprite = "minigames/" .. name .. "/panel.png", xcenter = 330, ycenter = 215 },
    hintpenalty = PuzzleSkipPrice(),
    dialogintro = "intro", dialogcomplete = "complete", fadeoncomplete = true,
    finale = { particlescript = "gActive = 0", particlelength = finale, timefinaletext = 600 },
    completionbonus = { font = { serif, 26, { 1, 0.84, 0.45, 1 } }, text = GetString( "workshop_bonus" ),
                        x = 400, y = 60, w = 500, h = 40, flags = 5 },
    -- The skip bar beside the skip button (48 square), level with its
    -- middle, on the panel rather than down over the bar's tray.
    skipbar = { barx = 110, bary = 20, barwidth = 100, barfilly = 2, timetofillmin = 45000, timetofillinc = 15000,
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
                      -- The text box is placed by its middle, from the
                      -- note's middle: inside the frame and its corner
                      -- leaves, above the button.
                      bounds = { x = 0, y = -26, w = 320, h = 112 }, font = { serif, 20, { 1, 0.9, 0.7, 1 } },
      VariantButton( "ok", 376, 360, "help", function() HideMinigameTutorial( "ok" ) end ) },
  }
  for key, value in pairs( keys ) do
    t[key] = value
  end
  MakeDialog{ kind( t ) }
  dialogs = KeeperLines( name )
end

-- ---- The road ---------------------------------------------------------------
-- The next step of the road: a function the main loop runs once the script
-- that chose it has returned (a button's command, a screen's closing
-- command, the play screen's end), so that no screen is closed from inside
-- its own call and no dialog's wait holds the loop.
local gStep = nil
-- True while the quit question is on screen (DisplayQuitVerify).
gQuitAsked = false

function Go( step )
  gStep = step
end

-- A script of the staged assets, there or not (the locations and the story
-- panels come one by one). One that is there but does not compile counts
-- as there: its screen reports it.
function ScriptExists( file )
  local chunk, problem = loadfile( "assets/" .. file )
  return chunk ~= nil or not string.find( problem or "", "^cannot read" )
end

-- The modals the road opens, lowest first; closing one closes what lies on
-- it.
local kScreens = { "main", "story", "gameplay", "scripts/map.lua", "pausedialog", "confirm" }

function CloseScreens()
  for _, name in ipairs( kScreens ) do
    PopModal( name )
  end
end

-- A question over the screen with Yes and No; Yes runs the function. The
-- question is shown as it stands: what a player typed in it comes escaped
-- by Plain (escaped twice, its backslashes would show).
function Confirm( question, onYes )
  PushModal( "confirm" )
  MakeDialog{
    GameWindow{ name = "confirmscrim", x = 0, y = 0, w = 800, h = 600, scrim = true, scrimalpha = 0.6,
      Bitmap{ name = "confirmpanel", image = "dialogs/pause.png", x = kCenter, y = 170 },
      Text{ name = "confirmquestion", x = 220, y = 214, w = 360, h = 90, flags = kHAlignCenter + kVAlignCenter,
        font = { "fonts/serif.mvec", 22, { 0.24, 0.14, 0.06, 1 } }, label = "#" .. question },
      MenuButton( "confirmyes", 230, 330, GetString( "yes" ),
        { command = function() PopModal( "confirm" ) onYes() end } ),
      MenuButton( "confirmno", 410, 330, GetString( "no" ), { command = function() PopModal( "confirm" ) end } ),
    },
  }
end

-- The pause dialog over whatever plays (a location, the map, a story panel,
-- the credits): `pause` holds it, Resume lets it go on with `resume`, Menu
-- goes back to the main menu (a location keeps its place), Quit ends the
-- game.
function PauseDialog( pause, resume )
  if pause then
    pause()
  end
  PushModal( "pausedialog" )
  MakeDialog{
    -- A screen named as every screen is, so that the sparks of a question
    -- closed over it (Escape's) burn out here.
    GameWindow{ name = "gamewindow", x = 0, y = 0, w = 800, h = 600,
      Bitmap{ name = "pausepanel", image = "dialogs/pause.png", x = kCenter, y = 170 },
      Text{ name = "pausetitle", x = 200, y = 200, w = 400, h = 40, flags = kHAlignCenter,
        font = { "fonts/serif.mvec", 28, { 1, 0.84, 0.45, 1 } }, label = "pause_title" },
      MenuButton( "resume", 220, 290, GetString( "resume" ), { command = function()
        PopModal( "pausedialog" )
        if resume then
          resume()
        end
      end } ),
      MenuButton( "pausequit", 420, 290, GetString( "menu_quit" ), { command = QuitNow } ),
      -- Closing every screen ends the waits of the dialogs opened on the
      -- way (a location's end opens the map as one); then the loop goes on.
      MenuButton( "pausemenu", 320, 346, GetString( "menu_mainmenu" ), { command = function()
        CloseScreens()
        Go( ShowMenu )
      end } ),
    },
  }
end

-- The main menu, with a line about the place that could not be reached when
-- there is one.
function ShowMenu( notice )
  CloseScreens()
  gNotice = notice
  PushModal( "main" )
  ReadFile( "scripts/mainmenu.lua" )
end

-- The profile screen over the menu; with no player yet it cannot be left
-- without one. The screen itself renews the menu's greeting as it closes.
function ShowProfiles()
  DoModal( "scripts/profiles.lua" )
end

function ShowOptions()
  DoModal( "scripts/options.lua" )
end

-- The high scores, from the menu or at the end of the credits.
function ShowScores()
  CloseScreens()
  PushModal( "main" )
  ReadFile( "scripts/highscores.lua" )
end

-- The credits from the menu: the roll and the scores, without the finale.
function ShowCredits()
  gCreditsFrom = "menu"
  CloseScreens()
  PushModal( "main" )
  ReadFile( "scripts/creditsroll.lua" )
end

-- ---- Story panels -----------------------------------------------------------
-- The panel on screen (1 the beginning, 2 after the eighth location, 3 the
-- finale), which ContinueForward reads.
gPanel = nil

-- What every story panel's screen shares, added to its description t:
-- the pace of the cells, the music's level under them, the cells' growth,
-- bubbles and skip boxes.
function StoryStyle( t )
  t.panel = { introtime = 600, introdelay = 400, cellenddelay = 600, enddelay = 1500 }
  t.playlistvolume, t.playlistfadetime = 0.6, 800
  t.collisionbuffer, t.timecellscrimfade = 12, 900
  t.cellinfo = {
    scaleactive = 1.35, scaleintro = 0.85, timeminimum = 2000, timebubbleenddelay = 300,
    timeintro = 500, timecolorfade = 600, timeswitch = 500,
    speechinfo = { timeanimate = 250, alphaintro = 1, alphaoutro = 0,
                   font = { "fonts/serif.mvec", 9, { 1, 0.93, 0.78, 1 } } },
    skiptext = { font = { "fonts/sans.mvec", 12, { 1, 1, 1, 1 } }, w = 60, h = 16, text = GetString( "skip" ),
                 offset = 3, color = { 0.8, 0.8, 0.8, 1 }, hilight = { 1, 0.85, 0.3, 1 } },
  }
  return t
end

-- The panel's screen: its cells are scripts/illustrated_panels/N.lua (the
-- demo's sample stands in for a panel not made yet); music, captions
-- ("panelN" in the text table) and a menu button that pauses it.
local function StoryScreen( number )
  local cells = tostring( number )
  local pause = function() PauseDialog( PausePanel, ResumePanel ) end
  if ScriptExists( "scripts/illustrated_panels/" .. cells .. ".lua" ) then
    -- The panel's own screen: its captions, music and menu button.
    if not StoryPanel then
      ReadFile( "scripts/storypanel.lua" )
    end
    return StoryPanel( number, { command = pause } )
  end
  cells = "demo"
  local captions = { info = { fadetime = 2200, tablestring = "panel%s" },
    text = { x = 100, y = 520, w = 600, h = 50, flags = 5, font = { "fonts/serif.mvec", 26, { 1, 0.95, 0.8, 1 } } } }
  captions["panel" .. cells] = { starttext = GetString( "panel" .. number .. "_start" ),
                                 endtext = GetString( "panel" .. number .. "_end" ) }
  return Storyboard( StoryStyle{ name = "storyboard", x = 0, y = 0, w = 800, h = 600, fade = true, fadetime = 600,
    panelnumber = cells,
    playlist = { playlisttrack = "music_study?group=1002", timefadeout = 1200, timecrossfade = 1600, groupid = { 1002 } },
    text = captions,
    MenuButton( "menu", 632, 8, GetString( "menu_menu" ), { command = pause } ),
  } )
end

function ShowStory( number )
  CloseScreens()
  gPanel = number
  PushModal( "story" )
  MakeDialog{ StoryScreen( number ) }
end

-- The last cell has finished: the panel's closing caption (or its end
-- delay) follows, then ContinueForward.
function StoryboardComplete()
end

-- The story is over: the panel on screen decides where the road goes. The
-- first and the second lead to the map (locations 1 and 9), the finale to
-- the credits.
function ContinueForward()
  if not StoryboardButtonPress then
    return
  end
  if gPanel == 3 then
    StoryboardButtonPress( "Go( CreditsScroll )" )
  else
    StoryboardButtonPress( "Go( ShowMap )" )
  end
end

-- The play screen after the eighth location: the second panel takes its
-- place (the state byte, 2, is kept for a restart).
function SwapWithStoryboard( name )
  SaveProfile()
  Go( function()
    PopModal( name )
    ShowStory( 2 )
  end )
end

-- ---- The map and the locations ---------------------------------------------
-- The journey to the coming location (scripts/map.lua).
function ShowMap()
  CloseScreens()
  gDialogTable = {}
  PushModal( "scripts/map.lua" )
  ReadFile( "scripts/map.lua" )
end

-- The map has arrived: its screen fades out and the location opens. The map
-- may stand in a dialog of its own (a location's end opens it so) or in the
-- play screen's place (a location left early swaps to it).
function ContinueMap()
  FadeOut( "MapArrived()" )
end

function MapArrived()
  PopModal( "scripts/map.lua" )
  Go( PlayLocation )
end

-- The location the profile stands at, restored when it was left half
-- played. A location not made yet is reported on the menu instead.
function PlayLocation()
  CloseScreens()
  local number = GetCurrentLocation( false )
  if not ScriptExists( "scripts/locations/" .. number .. ".lua" ) then
    ShowMenu( GetString( "location_missing", tostring( number ) ) )
    return
  end
  PushModal( "gameplay" )
  ReadFile( "scripts/gameplay.lua" )
end

-- True while the profile holds no journey under way: a new player's, or
-- one whose journey has ended (the end starts the profile afresh).
function AtTheStart()
  return GetGameState() == 0 and GetCurrentLocation( true ) == 0
end

-- A journey was finished on this profile: its time stands among the best.
local function JourneyFinished()
  return GetCurrentScore ~= nil and GetCurrentScore() ~= 0
end

-- New game: asks first, in words that say what a new game costs (nothing
-- when no journey is under way).
function AskNewGame()
  local question = AtTheStart() and "newgame_confirm_fresh" or "newgame_confirm"
  Confirm( GetString( question ), function()
    NewGame()
    Go( function() ShowStory( 1 ) end )
  end )
end

-- Play: where the profile stands decides. After a finished journey it
-- asks before the story begins again, as New game does.
function Play()
  local state = GetGameState()
  if AtTheStart() and JourneyFinished() then
    Confirm( GetString( "play_again_confirm" ), function()
      Go( function() ShowStory( 1 ) end )
    end )
  elseif AtTheStart() then
    ShowStory( 1 )
  elseif state == 1 then
    ShowMap()
  elseif state == 2 then
    ShowStory( 2 )
  else
    PlayLocation()
  end
end

-- ---------------------------------------------------------------------------
-- A player for the development switch when the preferences hold none.
local function EnsurePlayer()
  if GetNumUsers() == 0 then
    CreateNewUser( "Player" )
    NewGame()
  end
end

return function()
  AddPointer()
  -- The development switch EMBERWICK_LOCATION=N skips the splash and the
  -- menu: location N, continued when the profile has it half played, else
  -- from its start.
  local start = tonumber( GetConfig( "startlocation", "" ) )
  if start and Gameplay then
    EnsurePlayer()
    LoadProfile()
    if GetGameState() ~= 3 or GetCurrentLocation( false ) ~= start then
      StartAtLocation( start )
    end
    PlayLocation()
  else
    PushModal( "main" )
    ReadFile( "scripts/splash.lua" )
  end

  local paused = false
  while true do
    local m = WaitForMessage()
    -- While the quit question stands, the road's next step waits under it:
    -- a screen ending beneath must not close the question with itself.
    local step = nil
    if not gQuitAsked then
      step = gStep
      gStep = nil
    end
    if step then
      step()
    elseif GameplayPause and m and m.type == kButtonPress and (m.name == "pause" or m.name == "menu") then
      -- The play screen's pause button, or a minigame's menu button on it
      -- (GameplayPause lives with the play screen; the other screens'
      -- menu buttons pause through their commands).
      PauseDialog( GameplayPause, GameplayResume )
    elseif m and m.type == kAppBackground and not paused and
           not (GameplayPause or PauseMap or PausePanel or PauseTextScroll) then
      -- The screens that pause themselves in the background (the play
      -- screen, the map, a panel, the credits) open their pause dialog;
      -- over the others lies the sign.
      paused = true
      ShowPaused()
    elseif m and m.type == kAppForeground and paused then
      paused = false
      PopModal( "paused" )
    end
  end
end
