-- The main menu: the title picture over the dusk with embers rising from
-- it, the greeting of the current player ("welcome" in the string table),
-- and the road's buttons. With no player yet the profile screen comes
-- first. A line about a place not reached yet (gNotice) shows under the
-- greeting when the main flow has one.
gSplashOn = nil
local serif = "fonts/serif.mvec"
local sans = "fonts/sans.mvec"

MakeDialog{
  -- Named as every screen is, so that the sparks of a dialog closed over
  -- it burn out here.
  -- On a first start the profile screen comes over the menu at once, and
  -- a screen covered while it fades in waits under its black until it is
  -- uncovered: then the menu stands at once, to be seen under the scrim.
  MainMenu{ name = "gamewindow", x = 0, y = 0, w = 800, h = 600, fade = true, fadetime = 400,
    skipintro = GetNumUsers() == 0,
    -- Its loop is made to join without a gap: no fade at every pass.
    music = "music?group=1001", musicfadetime = 0,
    -- The whole window is painted: the root screen keeps what is not.
    Bitmap{ name = "backdrop", image = "images/backdrop.png", x = 0, y = 0 },
    Bitmap{ name = "picture", image = "images/title.png", x = kCenter, y = 100, scale = 2 },
    ParticleWindow{ name = "embers", x = 80, y = 100, w = 640, h = 400, script = "assets/fx/embers.lua",
      initialstarttime = 4000 },
    -- The game's name in the serif face with an outline, and a smaller
    -- centred line under it.
    Text{ name = "caption", x = 0, y = 18, w = 800, h = 72, flags = kHAlignCenter,
      font = { serif, 34, { 1, 0.84, 0.45, 1 } },
      label = "#<outline color='#a0400c' size='2'>Emberwick</outline><br>"
           .. "<font face='fonts/sans.mvec' size='18' color='#e8dcc0'>a hidden-object adventure</font>" },
    Text{ name = "welcome", x = 0, y = 422, w = 800, h = 30, flags = kHAlignCenter,
      font = { serif, 24, { 1, 0.9, 0.62, 1 } }, label = "#" },
    Text{ name = "notice", x = 0, y = 576, w = 800, h = 20, flags = kHAlignCenter,
      font = { sans, 15, { 0.95, 0.72, 0.5, 1 } }, label = "#" .. Plain( gNotice or "" ) },
    -- A firefly drifting over the picture, there and back, glowing and
    -- dimming.
    AnimatedBitmap{ name = "firefly", image = "anims/firefly", framespeed = 60, animation = "wrap",
      x = 180, y = 210,
      move = { beginx = 180, beginy = 210, endx = 610, endy = 290, duration = 5000,
               smoothing = "introoutro", oscillate = true, loop = true, mindelay = 400, maxdelay = 900 },
      fade = { beginopacity = 1, endopacity = 0.2, duration = 1400, delay = 300,
               smoothing = "introoutro", oscillate = true, loop = true },
    },
    MenuButton( "play", 50, 466, GetString( "menu_play" ), { command = function() Go( Play ) end } ),
    MenuButton( "newgame", 230, 466, GetString( "menu_newgame" ), { command = AskNewGame } ),
    MenuButton( "options", 410, 466, GetString( "menu_options" ), { command = function() Go( ShowOptions ) end } ),
    MenuButton( "profiles", 590, 466, GetString( "menu_profiles" ), { command = function() Go( ShowProfiles ) end } ),
    MenuButton( "scores", 140, 522, GetString( "menu_scores" ), { command = function() Go( ShowScores ) end } ),
    MenuButton( "credits", 320, 522, GetString( "menu_credits" ), { command = function() Go( ShowCredits ) end } ),
    MenuButton( "quit", 500, 522, GetString( "menu_quit" ),
      { command = function() PostMessage( CreateNamedMessage( kQuitNow, "quit" ) ) end } ),
  },
}
gNotice = nil
SetWelcomeName()

if GetNumUsers() == 0 then
  Go( ShowProfiles )
end
