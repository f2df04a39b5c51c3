-- Story panel 2, before the last place: four pieces of the crystal heart
-- are home, the fishing boats are coming back into the fog, and the last
-- piece waits in the observatory at the top of the old keep's tower. The screen around the cells is
-- StoryPanel of scripts/storypanel.lua.
require( "scripts/storycells.lua" )

cellprogression = {
  initial = "p2_crystal",
  p2_crystal = { nextcell = "p2_ship" },
  p2_ship = { nextcell = "p2_tower" },
  p2_tower = {},
}

p2_crystal = StoryCell( "p2_crystal", 24, 24, StoryDrift( "panels/sparkle.png", 151, 63, 151, 40, 2600 ),
  { "dlg_panel2_crystal" }, kBubbleTop )
p2_ship = StoryCell( "p2_ship", 452, 24, StoryDrift( "panels/boat.png", 162, 108, 99, 117, 6000 ),
  { "dlg_panel2_ship" }, kBubbleTop )
p2_tower = StoryCell( "p2_tower", 238, 336, StoryDrift( "panels/fog.png", -72, 135, -153, 135, 10000 ),
  { "dlg_panel2_tower" }, kBubbleBottom )
