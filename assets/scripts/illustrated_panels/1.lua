-- Story panel 1, before the first place: the storm night. The lighthouse
-- burns in the storm while the keeper tells of it, then (a crossfade in
-- the same frame) its light goes out; the keeper at his window holds the shards of the lamp's crystal
-- heart; his map shows the country over which its five pieces fell, as far
-- as the old keep. The screen around the cells is StoryPanel of
-- scripts/storypanel.lua.
require( "scripts/storycells.lua" )

cellprogression = {
  initial = "p1_storm",
  p1_storm = { nextcell = "p1_dark", crossfade = true },
  p1_dark = { nextcell = "p1_keeper" },
  p1_keeper = { nextcell = "p1_map" },
  p1_map = {},
}

-- The storm cell tells both of its lines and then hands over to the dark
-- one, which only shows: a skip of a crossfade jumps to the dark cell's
-- end, so a line of its own would be lost with the storm's.
local clouds = StoryDrift( "panels/clouds.png", 0, 0, -162, 0, 14000 )
p1_storm = StoryCell( "p1_storm", 24, 24, clouds, { "dlg_panel1_storm", "dlg_panel1_dark" }, kBubbleBottom )
p1_dark = StoryCell( "p1_dark", 24, 24, clouds, {}, kBubbleBottom )
-- The lantern swings on its hook.
p1_keeper = StoryCell( "p1_keeper", 452, 24, StorySwing( "panels/lantern.png", 72, 58, 36, 4, -0.03, 0.03, 1500 ),
  { "dlg_panel1_keeper", "dlg_panel1_keeper2" }, kBubbleTopRight )
p1_map = StoryCell( "p1_map", 238, 336, StoryDrift( "panels/compass.png", 54, 117, 207, 54, 7000 ),
  { "dlg_panel1_map" }, kBubbleTop )
