-- The end of the road, and the credits from the menu. At the end of the
-- ninth location the play screen swaps to this script: the finale panel
-- (3) comes first, then the credits roll, then the best times with the
-- player's own, then the menu. From the menu (gCreditsFrom "menu") the
-- roll comes at once. The roll's entries are string-table texts of two
-- kinds, titles and body lines, some with pictures at their sides; Skip
-- goes on to the times, Menu pauses the roll. Leaving, the screen fades to
-- black and its music fades with it, to come back under the times.
local serif = "fonts/serif.mvec"
local sans = "fonts/sans.mvec"

-- The column of text: a box 400 wide centred on the screen (a centred
-- text stands on the middle of its box), from 200 to 600.
local kColumn, kColumnWidth = 400, 400
-- A side picture of a title, standing on the title's foot (its bottom kFoot
-- below the title's middle) and rising into the space above it, clear of
-- the wider lines under the title; its near edge kGap pixels from the
-- title's own edge. The roll places it from that edge measured in the
-- text's box, so the box's place on the screen is added here. Width is
-- the picture's, before it is scaled.
local kGap, kFoot = 30, 16
local kBoxLeft = kColumn - kColumnWidth / 2
local function Side( image, scale, x )
  -- Anchored at the middle of its bottom edge (flags 1 + 8).
  return { image = image, x = x, y = kFoot, flags = 9, initialscale = scale }
end
local function Left( image, width, scale )
  return Side( image, scale, kBoxLeft - kGap - width * scale / 2 )
end
local function Right( image, width, scale )
  return Side( image, scale, kBoxLeft + kGap + width * scale / 2 )
end

-- Leaving for the times: the screen and its music fade out first.
local function ToScores()
  FadeOut( "Go( ShowScores )" )
end

function CreditsScroll()
  CloseScreens()
  PushModal( "main" )
  MakeDialog{
    TextScroll{ name = "gamewindow", x = 0, y = 0, w = 800, h = 600, fade = true, fadetime = 500,
      -- The music joins its loop without a fade (the track is made to).
      music = "music?group=1001", musicfadetime = 0, scrollspeed = 60,
      completestring = "FadeOut( 'Go( ShowScores )' )",
      texttypes = {
        title = { x = kColumn, y = 0, w = kColumnWidth, h = 44, flags = kHAlignCenter, dropshadowoffset = 2,
                  font = { serif, 30, { 1, 0.8, 0.4, 1 } } },
        body = { x = kColumn, y = 0, w = kColumnWidth, h = 30, flags = kHAlignCenter,
                 font = { sans, 20, { 0.93, 0.88, 0.78, 1 } } },
      },
      objects = {
        -- The mark, 512 pixels square, at half its size centred on the
        -- screen; the roll counts its whole height, so the title after it
        -- moves up by the half that is not drawn.
        { type = "image", bitmap = { image = "images/splash/logo.png", x = 400, y = 0, flags = 1, initialscale = 0.5 } },
        { type = "title", text = "credits_game", yoffset = 24 - 256 },
        { type = "body", text = "credits_game_by" },
        { type = "title", text = "credits_story", yoffset = 60, leftimage = Left( "characters/keeper.png", 180, 0.35 ) },
        { type = "body", text = "credits_story_1" },
        { type = "body", text = "credits_story_2" },
        { type = "title", text = "credits_art", yoffset = 60, rightimage = Right( "images/map/compass.png", 120, 0.6 ) },
        { type = "body", text = "credits_art_1" },
        { type = "body", text = "credits_art_2" },
        { type = "title", text = "credits_sound", yoffset = 60 },
        { type = "body", text = "credits_sound_1" },
        { type = "body", text = "credits_sound_2" },
        { type = "title", text = "credits_travel", yoffset = 60, leftimage = Left( "images/map/carriage.png", 120, 0.6 ),
          rightimage = Right( "images/map/carriage.png", 120, 0.6 ) },
        { type = "body", text = "credits_travel_1" },
        { type = "title", text = "credits_thanks", yoffset = 80 },
        { type = "body", text = "credits_thanks_1" },
      },
      MenuButton( "skip", 632, 552, GetString( "skip" ), { command = ToScores } ),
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
