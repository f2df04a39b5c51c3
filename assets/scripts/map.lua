-- The end of the demo's location, until the map's content comes: a
-- "location complete" panel over the finished scene with the time played
-- and two buttons, "Play again" and "Quit", whose presses the main flow
-- answers. It replaces the play screen's contents (the play screen swaps
-- to it once its fade-out has ended), or opens as a dialog of its own.

-- Milliseconds as minutes and seconds (the screens' scripts have no
-- maths library: "%d" truncates).
local function Whole( n )
  return tonumber( string.format( "%d", n ) )
end

local function Clock( ms )
  local seconds = Whole( ms / 1000 )
  local minutes = Whole( seconds / 60 )
  return string.format( "%d:%02d", minutes, seconds - minutes * 60 )
end

-- The time played is the player's score, kept once the location is done
-- and read back from the scores (shown when the program can read them).
SaveHighScore()
local timeline = ""
if GetCurrentScore then
  timeline = "#" .. GetString( "complete_time" ) .. ": " .. Clock( GetCurrentScore() )
end

-- Opened as a dialog of its own, the panel holds the main flow inside its
-- wait, where the presses never reach it: the choice is left for the main
-- flow and the panel closes. Swapped in, there is no such dialog to close.
local function Choose( name )
  gCompleteChoice = name
  PopModal( "scripts/map.lua" )
end

MakeDialog{
  Window{ name = "complete", x = 0, y = 0, w = 800, h = 600,
    -- The garden by moonlight, where the location ends, behind the panel.
    Bitmap{ name = "completebackdrop", image = "location01/garden.png", x = 0, y = 0 },
    Bitmap{ name = "completepanel", image = "dialogs/complete.png", x = kCenter, y = 120 },
    Text{ name = "completetitle", x = 160, y = 136, w = 480, h = 40, flags = kHAlignCenter,
      font = { "fonts/serif.mvec", 22, { 1, 0.84, 0.45, 1 } }, label = "complete_title" },
    Text{ name = "completetime", x = 160, y = 260, w = 480, h = 32, flags = kHAlignCenter,
      font = { "fonts/sans-bold.mvec", 20, { 0.24, 0.14, 0.06, 1 } },
      label = timeline },
    MenuButton( "playagain", 230, 360, GetString( "playagain" ), { command = function() Choose( "playagain" ) end } ),
    MenuButton( "completequit", 410, 360, GetString( "menu_quit" ),
      { command = function() Choose( "completequit" ) end } ),
  },
}
