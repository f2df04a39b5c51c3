-- The demo's story panel (opened by scripts/storydemo.lua): three cells over
-- the keeper's house art. Each cell shows its picture grey until its turn,
-- then in colour with a speech bubble and one of the keeper's lines.

cellprogression = {
  initial = "keeper",
  keeper = { nextcell = "plant" },
  plant = { nextcell = "bush" },
  bush = {},
}

local function bubble( text, voice, x, y )
  return { bounds = { x = x, y = y, w = 150, h = 60 }, sound = voice, text = text,
           image = "dialogs/speech.png", x = x + 75, y = y + 30, xcenter = 210, ycenter = 70 }
end

keeper = {
  name = "keeper",
  bounds = { x = 0, y = 0, w = 180, h = 220 }, location = { x = 70, y = 60 },
  greyscale = "characters/keeper.png",
  colorlayers = { order = { "figure" }, figure = { image = "characters/keeper.png" } },
  speechbubbles = { order = { "hello" }, hello = bubble( "dlg_intro", "dlg_intro", 15, 150 ) },
}

plant = {
  name = "plant",
  bounds = { x = 0, y = 0, w = 196, h = 180 }, location = { x = 320, y = 80 },
  greyscale = "location01/study_plant.png",
  colorlayers = { order = { "leaves" }, leaves = { image = "location01/study_plant.png" } },
  speechbubbles = { order = { "lantern" }, lantern = bubble( "dlg_lantern", "dlg_lantern", 20, 110 ) },
}

bush = {
  name = "bush",
  bounds = { x = 0, y = 0, w = 182, h = 146 }, location = { x = 560, y = 300 },
  greyscale = "location01/garden_bush.png",
  colorlayers = { order = { "bush" }, bush = { image = "location01/garden_bush.png" } },
  speechbubbles = { order = { "glow" }, glow = bubble( "dlg_lanternlit", "dlg_lanternlit", 15, 80 ) },
}
