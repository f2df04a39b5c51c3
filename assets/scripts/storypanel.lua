-- The story panel screen. Read once, this file defines
--   StoryPanel( number, menu )
-- which returns the `Storyboard` description of panel `number` (1 the storm
-- night before the first place, 2 the turn before the last place, 3 the
-- finale before the credits) for MakeDialog; `menu` holds extra keys of its
-- "menu" button (a command, for instance). The cells are in
-- scripts/illustrated_panels/<number>.lua; what every panel shares is here:
-- the cells' growth and timings, the speech bubbles' font, the skip box,
-- the captions (the strings story<number>_start and story<number>_end),
-- the music and the menu button.
--
-- The panel calls StoryboardComplete() once its last cell has spoken and
-- ContinueForward() when it is over (after its closing caption, or
-- "enddelay" ms after its last cell without one); both belong to the main
-- flow, which leaves the panel with StoryboardButtonPress( command ). A
-- menu button without a command sends its press to the main flow as a
-- button message "menu"; the panel presses it itself when the game loses
-- the foreground.

local serif = "fonts/serif.mvec"
local cream = { 1, 0.94, 0.8, 1 }

-- The captions of each panel, as string labels; a panel without a closing
-- caption continues "enddelay" ms after its last cell.
local kCaptions = {
  ["1"] = { "story1_start", "story1_end" },
  ["2"] = { "story2_start" },
  ["3"] = { "story3_start", "story3_end" },
}

-- The cells (324 x 234, two at the top and one in the middle below) lie
-- far enough apart that the cell with the focus, grown by 1.2 toward the
-- middle, pushes none of the others off the screen.

-- The story's music, brighter for the finale. It plays in the panels' own
-- group, 1002 under the music group (the splash makes it): the panel's ramps
-- of its level leave the music of the other screens alone.
local kMusic = { ["3"] = "music_finale" }
local kGroup = 1002

function StoryPanel( number, menu )
  local panel = tostring( number )
  local labels = kCaptions[panel] or {}
  local text = {
    info = { fadetime = 2600, tablestring = "panel%s" },
    text = { x = 400, y = 300, w = 720, h = 80, flags = 5, dropshadowoffset = 2,
             font = { serif, 28, { 1, 0.86, 0.55, 1 } } },
  }
  text["panel" .. panel] = { starttext = labels[1] and GetString( labels[1] ) or "",
                             endtext = labels[2] and GetString( labels[2] ) or "" }
  local states = { "panels/menu.png", "panels/menu_down.png", "panels/menu_over.png" }
  local button = { name = "menu", x = 712, y = 556, buttongraphics = states,
                   soundclick = "click", soundenter = "tick" }
  for key, value in pairs( menu or {} ) do
    button[key] = value
  end
  return Storyboard{ name = "storyboard", x = 0, y = 0, w = 800, h = 600, fadetime = 600,
    panelnumber = panel,
    panel = { introtime = 800, introdelay = 500, cellenddelay = 700, enddelay = 1800 },
    playlistvolume = 0.55, playlistfadetime = 1000,
    playlist = { playlisttrack = ( kMusic[panel] or "music_tale" ) .. "?group=" .. kGroup, timefadeout = 1200,
                 timecrossfade = 1600, groupid = { kGroup } },
    collisionbuffer = 12, timecellscrimfade = 1200,
    cellinfo = {
      scaleactive = 1.2, scaleintro = 0.85, timeminimum = 2500, timebubbleenddelay = 400,
      timeintro = 600, timecolorfade = 700, timeswitch = 900,
      speechinfo = { groupid = 1004, timeanimate = 300, alphaintro = 1, alphaoutro = 0, font = { serif, 15, cream } },
      skiptext = { font = { "fonts/sans-bold.mvec", 13, cream }, w = 60, h = 18, text = GetString( "story_skip" ),
                   offset = 4, color = { 0.85, 0.8, 0.7, 1 }, hilight = { 1, 0.84, 0.4, 1 } },
    },
    text = text,
    Button( button ),
  }
end
