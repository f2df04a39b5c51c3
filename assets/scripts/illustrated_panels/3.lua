-- Story panel 3, the finale before the credits: the keeper sets the mended
-- heart into the great lens, the lighthouse shines over the sea again, and
-- at dawn every boat is home. The screen around the cells is StoryPanel of
-- scripts/storypanel.lua.
require( "scripts/storycells.lua" )

cellprogression = {
  initial = "p3_lamp",
  p3_lamp = { nextcell = "p3_beam" },
  p3_beam = { nextcell = "p3_harbour" },
  p3_harbour = {},
}

p3_lamp = StoryCell( "p3_lamp", 24, 24, StoryDrift( "panels/sparkle.png", 176, 36, 176, 13, 2200 ),
  { "dlg_panel3_lamp" }, kBubbleTop )
-- The beam sweeps about the lamp.
p3_beam = StoryCell( "p3_beam", 452, 24, StorySwing( "panels/beam.png", 270, 50, 234, 36, -0.02, 0.03, 3000 ),
  { "dlg_panel3_beam" }, kBubbleBottom )
p3_harbour = StoryCell( "p3_harbour", 238, 336, StoryDrift( "panels/gulls.png", 36, 90, 153, 76, 8000 ),
  { "dlg_panel3_harbour" }, kBubbleTop )
