-- The best times: the demo's five default players merged with the times
-- kept, shortest first, on five rows; under them the current player's own
-- best time; Menu goes back to the main menu. The title screens' music
-- plays on under the times, faded in again after the credits faded it.
local serif = "fonts/serif.mvec"
local ink = { 0.24, 0.14, 0.06, 1 }

-- Named as every screen is: the sparks of a dialog closed over it burn out here.
local t = { name = "gamewindow", x = 0, y = 0, w = 800, h = 600, fade = true, fadetime = 400,
  music = "music?group=1001", musicfadetime = 0, namecount = 5,
  -- Name, time in ms: between half an hour and an hour and a quarter.
  defaultvalues = { "Mirabel", 2300000, "Tobias", 2825000, "Elspeth", 3340000, "Rowan", 3855000, "Hal", 4370000 },
  Bitmap{ name = "backdrop", image = "images/backdrop.png", x = 0, y = 0 },
  Bitmap{ name = "scorepanel", image = "dialogs/complete.png", x = kCenter, y = 110 },
  Text{ name = "scoretitle", x = 160, y = 126, w = 480, h = 40, flags = kHAlignCenter,
    font = { serif, 24, { 1, 0.84, 0.45, 1 } }, label = "#" .. GetString( "scores_title" ) },
  Text{ name = "yourtime", x = 0, y = 470, w = 800, h = 30, flags = kHAlignCenter,
    font = { serif, 22, { 1, 0.9, 0.62, 1 } }, label = "#" },
  MenuButton( "scoresmenu", 320, 520, GetString( "menu_mainmenu" ), { command = function() FadeOut( "Go( ShowMenu )" ) end } ),
}
for row = 0, 4 do
  local y = 196 + 44 * row
  table.insert( t, Text{ name = "rank" .. row, x = 200, y = y, w = 40, h = 30,
    font = { serif, 20, ink }, label = "#" .. (row + 1) .. "." } )
  table.insert( t, Text{ name = "textname" .. row, x = 240, y = y, w = 230, h = 30,
    font = { "fonts/sans-bold.mvec", 20, ink }, label = "#" } )
  table.insert( t, Text{ name = "textscore" .. row, x = 470, y = y, w = 130, h = 30, flags = kHAlignRight,
    font = { "fonts/sans-bold.mvec", 20, ink }, label = "#" } )
end
MakeDialog{ HighscoreWindow( t ) }

local best = GetCurrentScore and GetCurrentScore() or 0
if best > 0 and GetCurrentUserName() ~= "" then
  SetLabel( "yourtime", GetString( "scores_yours", Plain( GetCurrentUserName() ),
                                   NumberToStrTimeFormat( best / 1000 ) ) )
end
