-- The demo's story panel (opened by scripts/storydemo.lua): three cells over
-- the keeper's house art. Each cell shows its picture grey until its turn,
-- then in colour with a speech bubble and one of the keeper's lines.

cellprogression = {
  initial = "keeper",
  keeper = { nextcell = "plant" },
  plant = { nextcell = "bush" },
  bush = {},
}

-- A cell of one picture (w by h, at x, y on the page) saying one line: the
-- line's text and voice share their name, and the text stands on the page
-- just below the picture.
local function cell( name, picture, w, h, x, y, line )
  return {
    name = name,
    bounds = { x = 0, y = 0, w = w, h = h }, location = { x = x, y = y },
    greyscale = picture,
    colorlayers = { order = { "picture" }, picture = { image = picture } },
    speechbubbles = {
      order = { "line" },
      line = { bounds = { x = -20, y = h + 8, w = w + 40, h = 80 }, sound = line, text = line },
    },
  }
end

keeper = cell( "keeper", "characters/keeper.png", 180, 220, 60, 40, "dlg_intro" )
plant = cell( "plant", "location01/study_plant.png", 196, 180, 310, 60, "dlg_lantern" )
bush = cell( "bush", "location01/garden_bush.png", 182, 146, 560, 280, "dlg_lanternlit" )
