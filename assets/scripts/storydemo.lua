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

MakeDialog{
  -- The road's panels' pace and cells (scripts/mainloop.lua).
  Storyboard( StoryStyle{ name = "storyboard", x = 0, y = 0, w = 800, h = 600,
    panelnumber = "demo",
    -- In the panels' own group (1002, made by the splash), as the road's.
    playlist = { playlisttrack = "music_study?group=1002", timefadeout = 1200, timecrossfade = 1600, groupid = { 1002 } },
    text = {
      info = { fadetime = 2200, tablestring = "panel_%s" },
      text = { x = 100, y = 520, w = 600, h = 50, flags = 5,
               font = { "fonts/serif.mvec", 26, { 1, 0.95, 0.8, 1 } } },
      panel_demo = { starttext = "The night of the storm", endtext = "And the garden waited" },
    },
  } ),
}
