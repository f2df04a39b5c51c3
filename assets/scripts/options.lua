-- The options over the menu: the effects and music levels (heard at once
-- as they move), the switch between full screen and a window (its label
-- names the mode a press switches to), and Done, which stores the levels.
-- Leaving by Escape's dialog without Done keeps the levels heard, not
-- stored.
local serif = "fonts/serif.mvec"
local label = { "fonts/sans-bold.mvec", 18, { 0.24, 0.14, 0.06, 1 } }

local function LevelSlider( name, y )
  return Slider{ name = name, x = 300, y = y, w = 260, h = 24, xoffset = 18,
    railtop = "images/slider/railtop.png", railmiddle = "images/slider/railmiddle.png",
    railbottom = "images/slider/railbottom.png",
    graphics = { "images/slider/thumb.png", "images/slider/thumbdown.png", "images/slider/thumbover.png" },
    showvalue = true, flags = 5, font = { "fonts/sans-bold.mvec", 13, { 0.24, 0.12, 0.04, 1 } },
    soundclick = "click", soundtick = "tick" }
end

MakeDialog{
  OptionsWindow{ name = "options", x = 0, y = 0, w = 800, h = 600, scrim = true, scrimalpha = 0.7,
    fullscreen = "fullscreen", window = "window",
    Bitmap{ name = "optionspanel", image = "dialogs/complete.png", x = kCenter, y = 130 },
    Text{ name = "optionstitle", x = 160, y = 146, w = 480, h = 40, flags = kHAlignCenter,
      font = { serif, 24, { 1, 0.84, 0.45, 1 } }, label = "#" .. GetString( "options_title" ) },
    Text{ name = "sfxlabel", x = 200, y = 226, w = 100, h = 24, font = label, label = "#" .. GetString( "options_sfx" ) },
    LevelSlider( "sfxlevelslider", 224 ),
    Text{ name = "musiclabel", x = 200, y = 276, w = 100, h = 24, font = label,
      label = "#" .. GetString( "options_music" ) },
    LevelSlider( "musiclevelslider", 274 ),
    MenuButton( "fullscreentoggle", 320, 330, "", { command = function()
      ToggleFullScreen()
      SetFullScreenToggleText()
    end } ),
    MenuButton( "done", 320, 400, GetString( "options_done" ), { command = function()
      SaveVolumes()
      PopModal( "scripts/options.lua" )
    end } ),
  },
}
