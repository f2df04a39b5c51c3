-- The story panel screen: the illustrated panel that gStoryPanel names ("1"
-- the storm night before the first place, "2" the turn before the last
-- place, "3" the finale before the credits), read into the top modal by the
-- main flow, for instance
--   gStoryPanel = "2"  SwapToModal( "scripts/storypanel.lua" )
-- The cells are in scripts/illustrated_panels/<n>.lua; what every panel
-- shares is here: the cells' sizes and timings, the speech bubbles' font,
-- the skip box, the captions (the strings panel<n>_start and panel<n>_end),
-- the music and the menu button.
--
-- The panel calls StoryboardComplete() once its last cell has spoken and
-- ContinueForward() when it is over (after its closing caption, or after
-- "enddelay" without one); both belong to the main flow, which leaves the
-- panel with StoryboardButtonPress( command ). The menu button has no
-- command: its press reaches the main flow as a button message "menu",
-- and the panel presses it itself when the game loses the foreground.

local panel = gStoryPanel or "1"
local serif = "fonts/serif.mvec"
local cream = { 1, 0.94, 0.8, 1 }

-- The captions of each panel, as string labels; a panel without a closing
-- caption continues "enddelay" ms after its last cell.
local captions = {
  ["1"] = { "panel1_start", "panel1_end" },
  ["2"] = { "panel2_start" },
  ["3"] = { "panel3_start", "panel3_end" },
}
local text = {
  info = { fadetime = 2600, tablestring = "panel%s" },
  text = { x = 80, y = 250, w = 640, h = 100, flags = kHAlignCenter + kVAlignCenter, dropshadowoffset = 2,
           font = { serif, 30, { 1, 0.86, 0.55, 1 } } },
}
for number, labels in pairs( captions ) do
  text["panel" .. number] = { starttext = GetString( labels[1] ), endtext = labels[2] and GetString( labels[2] ) or "" }
end

-- The story's music, brighter for the finale.
local music = { ["3"] = "music_finale" }

local states = { "panels/menu.png", "panels/menu_down.png", "panels/menu_over.png" }

MakeDialog{
  Storyboard{ name = "storyboard", x = 0, y = 0, w = 800, h = 600, fadetime = 600,
    panelnumber = panel,
    panel = { introtime = 800, introdelay = 500, cellenddelay = 700, enddelay = 1800 },
    playlistvolume = 0.55, playlistfadetime = 1000,
    playlist = { playlisttrack = music[panel] or "music_tale", timefadeout = 1200, timecrossfade = 1600,
                 groupid = { 1001 } },
    collisionbuffer = 12, timecellscrimfade = 1200,
    cellinfo = {
      scaleactive = 1.25, scaleintro = 0.85, timeminimum = 2500, timebubbleenddelay = 400,
      timeintro = 600, timecolorfade = 700, timeswitch = 900,
      speechinfo = { timeanimate = 300, alphaintro = 1, alphaoutro = 0,
                     font = { serif, 17, { 0.27, 0.16, 0.07, 1 } } },
      skiptext = { font = { "fonts/sans-bold.mvec", 13, cream }, w = 60, h = 18, text = GetString( "panel_skip" ),
                   offset = 4, color = { 0.85, 0.8, 0.7, 1 }, hilight = { 1, 0.84, 0.4, 1 } },
    },
    text = text,
    Button{ name = "menu", x = 708, y = 552, buttongraphics = states, graphics = states,
      soundclick = "click", soundenter = "tick" },
  },
}
