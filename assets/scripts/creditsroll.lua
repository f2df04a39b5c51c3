-- The end of the road, and the credits from the menu. At the end of the
-- ninth location the play screen swaps to this script: the finale panel
-- (3) comes first, then the credits roll, then the best times with the
-- player's own, then the menu. From the menu (gCreditsFrom "menu") the
-- roll comes at once. The roll's entries are string-table texts of two
-- kinds, titles and body lines, some with pictures at their sides; Skip
-- goes on to the times, Menu pauses the roll.
local serif = "fonts/serif.mvec"
local sans = "fonts/sans.mvec"

-- A side picture, placed from the text's edge (the text box starts at 200):
-- the left one 70 pixels before it, the right one 70 after its end.
local function Left( image, scale )
  return { image = image, x = 130, y = 0, initialscale = scale or 1 }
end
local function Right( image, scale )
  return { image = image, x = 270, y = 0, initialscale = scale or 1 }
end

function CreditsScroll()
  CloseScreens()
  PushModal( "main" )
  MakeDialog{
    TextScroll{ name = "gamewindow", x = 0, y = 0, w = 800, h = 600, fade = true, fadetime = 500,
      music = "music?group=1001", scrollspeed = 60, completestring = "Go( ShowScores )",
      texttypes = {
        title = { x = 200, y = 0, w = 400, h = 44, flags = kHAlignCenter, dropshadowoffset = 2,
                  font = { serif, 30, { 1, 0.8, 0.4, 1 } } },
        body = { x = 200, y = 0, w = 400, h = 30, flags = kHAlignCenter,
                 font = { sans, 20, { 0.93, 0.88, 0.78, 1 } } },
      },
      objects = {
        { type = "image", bitmap = { image = "images/splash/logo.png", x = 400, y = 0 }, yoffset = -60 },
        { type = "title", text = "credits_game", yoffset = 40 },
        { type = "body", text = "credits_game_by" },
        { type = "title", text = "credits_story", yoffset = 60, leftimage = Left( "characters/keeper.png", 0.45 ) },
        { type = "body", text = "credits_story_1" },
        { type = "body", text = "credits_story_2" },
        { type = "title", text = "credits_art", yoffset = 60, rightimage = Right( "images/map/compass.png", 0.7 ) },
        { type = "body", text = "credits_art_1" },
        { type = "body", text = "credits_art_2" },
        { type = "title", text = "credits_sound", yoffset = 60 },
        { type = "body", text = "credits_sound_1" },
        { type = "body", text = "credits_sound_2" },
        { type = "title", text = "credits_travel", yoffset = 60, leftimage = Left( "images/map/carriage.png", 0.6 ),
          rightimage = Right( "images/map/carriage.png", 0.6 ) },
        { type = "body", text = "credits_travel_1" },
        { type = "title", text = "credits_thanks", yoffset = 80 },
        { type = "body", text = "credits_thanks_1" },
      },
      MenuButton( "skip", 632, 552, GetString( "skip" ), { command = function() Go( ShowScores ) end } ),
      MenuButton( "menu", 632, 8, GetString( "menu_menu" ),
        { command = function() PauseDialog( PauseTextScroll, ResumeTextScroll ) end } ),
    },
  }
end

local from = gCreditsFrom
gCreditsFrom = nil
if from == "menu" then
  CreditsScroll()
else
  Go( function() ShowStory( 3 ) end )
end
