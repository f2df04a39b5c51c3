-- A short illustrated story panel over the demo's own art, until the story
-- panels of the main road come: the keeper, the study's plant and the
-- garden's bush as three cells that appear one after another, each growing
-- toward the middle while the keeper's lines are spoken below it (a real
-- panel would draw its bubbles), with an opening and a closing caption. The
-- pictures serve as their own grey ones. The cells are in
-- scripts/illustrated_panels/demo.lua. Leaving fades the panel out and
-- closes its dialog.

function StoryboardComplete()
end

function ContinueForward()
  StoryboardButtonPress( "PopModal( 'scripts/storydemo.lua' )" )
end

local font = { "fonts/serif.mvec", 9, { 1, 0.93, 0.78, 1 } }

MakeDialog{
  Storyboard{ name = "storyboard", x = 0, y = 0, w = 800, h = 600,
    panelnumber = "demo",
    panel = { introtime = 600, introdelay = 400, cellenddelay = 600, enddelay = 1500 },
    playlistvolume = 0.6, playlistfadetime = 800,
    playlist = { playlisttrack = "music_study", timefadeout = 1200, timecrossfade = 1600, groupid = { 1001 } },
    collisionbuffer = 12, timecellscrimfade = 900,
    cellinfo = {
      scaleactive = 1.35, scaleintro = 0.85, timeminimum = 2000, timebubbleenddelay = 300,
      timeintro = 500, timecolorfade = 600, timeswitch = 500,
      speechinfo = { timeanimate = 250, alphaintro = 1, alphaoutro = 0, font = font },
      skiptext = { font = { "fonts/sans.mvec", 12, { 1, 1, 1, 1 } }, w = 60, h = 16, text = "Skip",
                   offset = 3, color = { 0.8, 0.8, 0.8, 1 }, hilight = { 1, 0.85, 0.3, 1 } },
    },
    text = {
      info = { fadetime = 2200, tablestring = "panel_%s" },
      text = { x = 100, y = 520, w = 600, h = 50, flags = 5,
               font = { "fonts/serif.mvec", 26, { 1, 0.95, 0.8, 1 } } },
      panel_demo = { starttext = "The night of the storm", endtext = "And the garden waited" },
    },
  },
}
