-- The end of the demo's location, until the map's content comes: a
-- "location complete" panel over the finished scene with the time played
-- and two buttons, "Play again" and "Quit", whose presses the main flow
-- answers. It replaces the play screen's contents (the play screen swaps
-- to it once its fade-out has ended), or opens as a dialog of its own.

-- Milliseconds as minutes and seconds.
local function Clock( ms )
  local seconds = math.floor( ms / 1000 )
  return string.format( "%d:%02d", math.floor( seconds / 60 ), math.mod( seconds, 60 ) )
end

-- The time played is the player's score, kept once the location is done.
SaveHighScore()
local played = GetCurrentScore and GetCurrentScore() or 0

MakeDialog{
  Window{ name = "complete", x = 0, y = 0, w = 800, h = 600,
    Bitmap{ name = "completepanel", image = "dialogs/complete.png", x = kCenter, y = 120 },
    Text{ name = "completetitle", x = 160, y = 150, w = 480, h = 40, flags = kHAlignCenter,
      font = { "fonts/serif.mvec", 30, { 1, 0.84, 0.45, 1 } }, label = GetString( "complete_title" ) },
    Text{ name = "completetime", x = 160, y = 260, w = 480, h = 32, flags = kHAlignCenter,
      font = { "fonts/sans-bold.mvec", 20, { 0.24, 0.14, 0.06, 1 } },
      label = GetString( "complete_time" ) .. ": " .. Clock( played ) },
    MenuButton( "playagain", 230, 360, GetString( "playagain" ) ),
    MenuButton( "completequit", 410, 360, GetString( "menu_quit" ) ),
  },
}
