-- Location 3, the apothecary's house: his cellar, lit by the brick furnace,
-- and his herb garden in the rain above it. The furnace has burned low: the
-- pieces of its bellows lie about both places, and once whole and worked
-- on the furnace they bring its blaze back, which warms the glass still on
-- the workbench. The herbs for the still (gathered in both places) go into
-- it, and the still is the alchemy minigame. The distilled tincture loosens
-- the rain-swollen frame of the tiled picture on the potting shed, whose
-- tiles are the sliding puzzle; behind it waits the torn page of the
-- journal, which the journal's puzzle mends to end the location.
--
-- Pictures are the build's, in location03/ of the assets (drawn from
-- assets/art/location03). Items, areas and inventories are animations
-- registered at their centre, so x and y below are their centres in the
-- scene; each has a hit mask named with the suffix "_mask". Scenes are
-- whole pages placed at 0, 0; the foreground pieces, the furnace's blaze and
-- the rain are cut from whole pages, and x, y are their top-left corners on
-- the page (assets/art/art.cmake lists the same rectangles). The play
-- screen's bar covers y 490 to 600.

-- Depths: greater is drawn first. The blaze lies over the cellar's picture
-- and under everything in it; the rain falls in front of everything.
local kBack, kLight, kAreas, kItems, kFront, kWeather = 1000, 990, 600, 500, 100, 50

-- The objects to assemble, in the bar's order. An item fills the part of
-- its inventory that its "inventoryparts" names (frame part + 1 of the
-- inventory's picture).
inventory = {
  { name = "bellows", actualname = "inv_bellows", event = "bellowscomplete",
    image = "location03/inventory/bellows", partcount = 5, goaltext = "goal_apothecary" },
  { name = "herbs", actualname = "inv_herbs", event = "herbscomplete",
    image = "location03/inventory/herbs", partcount = 5, goaltext = "goal_apothecary" },
  -- The page of the journal behind the tiled picture: once found, the
  -- journal's puzzle mends it.
  { name = "inventory_journalpage03", actualname = "inv_journalpage", event = "pagefound",
    image = "location01/inventory/journalpage", partcount = 1, journalentry = "journal_page03" },
}

local function Item( name, inventory, part, x, y, picture )
  return { name = name, inventory = inventory, inventoryparts = { part }, depth = kItems,
           image = picture or ("location03/items/" .. name), x = x, y = y }
end

scenes = { "cellar", "herbgarden" }

cellar = {
  dialog = "intro",
  layers = {
    { name = "cellarback", depth = kBack, image = "location03/cellar.png", x = 0, y = 0 },
    -- The furnace's blaze, dark until the bellows work it.
    { name = "blaze", depth = kLight, image = "location03/cellar_glow.png", x = 0, y = 100 },
    { name = "cellarherbs", depth = kFront, image = "location03/cellar_herbs.png", x = 262, y = 50 },
    { name = "cellarbottle", depth = kFront, image = "location03/cellar_bottle.png", x = 526, y = 136 },
    { name = "cellarcrate", depth = kFront, image = "location03/cellar_crate.png", x = 212, y = 444 },
  },
  items = {
    Item( "paddle", "bellows", 1, 262, 438 ),
    Item( "leathers", "bellows", 2, 372, 376 ),
    Item( "nozzle", "bellows", 3, 524, 201 ),
    Item( "rosemary", "herbs", 4, 336, 104 ),
    Item( "twine", "herbs", 5, 622, 226 ),
  },
  areas = {
    { name = "cellardoor", actualname = "area_cellardoor", isportal = true, depth = kAreas,
      image = "location03/areas/cellardoor", x = 705, y = 170,
      hilightcenterx = 705, hilightcentery = 170, path = "648,60,762,60,762,280,648,280",
      events = { default = { eventname = "togarden" } } },
    { name = "furnace", actualname = "area_furnace", clickdialog = "furnacelow", depth = kAreas, personification = 2,
      hasactiveframe = true, hascompletedframe = true,
      image = "location03/areas/furnace", x = 165, y = 390,
      events = { bellows = { eventname = "furnacelit" } } },
    -- The still: the herbs go in once the furnace blazes, and it plays
    -- the alchemy.
    { name = "alembic", actualname = "area_alembic", depth = kAreas, personification = 2,
      hasactiveframe = true, hascompletedframe = true,
      image = "location03/areas/alembic", x = 440, y = 318,
      events = { herbs = { eventname = "playalchemy" } } },
  },
  particles = {
    -- Sparks up the furnace's hood once it blazes.
    { name = "sparks", depth = kFront, script = "assets/fx/furnacesparks.lua", data = { dLocus = { 165, 360 } } },
  },
  sounds = {
    { name = "furnace", loop = true, sounds = { "furnaceroar" } },
  },
}

herbgarden = {
  layers = {
    { name = "gardenback", depth = kBack, image = "location03/garden.png", x = 0, y = 0 },
    { name = "gardenbranch", depth = kFront, image = "location03/garden_branch.png", x = 0, y = 16 },
    { name = "gardenleaves", depth = kFront, image = "location03/garden_leaves.png", x = 244, y = 384 },
    { name = "gardencan", depth = kFront, image = "location03/garden_can.png", x = 604, y = 404 },
    -- The rain, a tile of streaks 60 high: the animation "rainfall" moves
    -- it down by one tile, over and over.
    { name = "rain", depth = kWeather, image = "location03/garden_rain.png", x = 0, y = -60 },
  },
  items = {
    Item( "strap", "bellows", 4, 574, 196 ),
    Item( "hingepin", "bellows", 5, 470, 472 ),
    Item( "sage", "herbs", 1, 282, 366 ),
    Item( "lavender", "herbs", 2, 668, 434 ),
    Item( "rue", "herbs", 3, 150, 202 ),
    -- Slipped out from behind the tiled picture, once its tiles are in
    -- order again.
    Item( "tornpage03", "inventory_journalpage03", 1, 640, 356, "location01/items/tornpage" ),
  },
  areas = {
    { name = "gardenhatch", actualname = "area_gardenhatch", isportal = true, depth = kAreas,
      image = "location03/areas/gardenhatch", x = 125, y = 410,
      hilightcenterx = 125, hilightcentery = 410, path = "34,470,62,354,198,354,224,470",
      events = { default = { eventname = "tocellar" } } },
    -- The tiled picture on the shed: the sliding tiles.
    { name = "mosaic", actualname = "area_mosaic", depth = kAreas,
      hasactiveframe = true, hascompletedframe = true,
      image = "location03/areas/mosaic", x = 640, y = 282,
      events = { default = { eventname = "playslide" } } },
  },
  particles = {
    { name = "raindrops", depth = kWeather, script = "assets/fx/rain.lua", data = { dLocus = { 400, 0 } } },
  },
  sounds = {
    { name = "rain", loop = true, sounds = { "rain" } },
  },
}

minigames = { "alchemy", "slide", "journal" }

-- The keeper's lines; "image" names his entry in the play screen's
-- dialogue style, "sound" his voice.
dialogs = {
  intro = { image = "keeper", text = "dlg_cellarintro", sound = "dlg_cellarintro" },
  furnacelow = { image = "keeper", text = "dlg_furnacelow", sound = "dlg_furnacelow" },
  bellows = { image = "keeper", text = "dlg_bellows", sound = "dlg_bellows" },
  furnacelit = { image = "keeper", text = "dlg_furnacelit", sound = "dlg_furnacelit" },
  herbs = { image = "keeper", text = "dlg_herbs", sound = "dlg_herbs" },
  tincture = { image = "keeper", text = "dlg_tincture", sound = "dlg_tincture" },
  mosaic = { image = "keeper", text = "dlg_mosaic", sound = "dlg_mosaic" },
  page = { image = "keeper", text = "dlg_page03", sound = "dlg_page03" },
}

events = {
  -- A fresh start: the furnace low (a click has the keeper say so), the
  -- still cold, the tiled picture stuck in its swollen frame; the rain
  -- falls on the garden.
  { name = "start", inventory = { "bellows", "herbs" },
    areas = { activate = { "cellardoor", "gardenhatch", "furnace" }, visible = { "alembic", "mosaic" } },
    layerstodeactivate = { "blaze" }, particlestoactivate = { "raindrops" },
    particlestodeactivate = { "sparks" },
    animations = { "rainfall" }, activatesounds = { "furnace", "rain" } },
  { name = "togarden", action = "herbgarden" },
  { name = "tocellar", action = "cellar" },
  { name = "bellowscomplete", dialog = "bellows" },
  -- The bellows worked on the furnace: the blaze, its sparks, and the
  -- still warms.
  { name = "furnacelit", dialog = "furnacelit", areas = { complete = { "furnace" }, activate = { "alembic" } },
    layerstoactivate = { "blaze" }, animations = { "blazeflicker" }, particlestoactivate = { "sparks" } },
  { name = "herbscomplete", dialog = "herbs" },
  -- The herbs in the still: the alchemy; once done, the tincture frees
  -- the tiled picture's frame.
  { name = "playalchemy", minigame = "alchemy", dialog = "tincture", areas = { activate = { "mosaic" } } },
  -- The tiles in order: the page behind the picture comes to light.
  { name = "playslide", minigame = "slide", dialog = "mosaic", inventory = { "inventory_journalpage03" } },
  { name = "pagefound", dialog = "page" },
}

animations = {
  -- The rain: its layer slides down one tile of streaks, again and again.
  { name = "rainfall", layer = "rain",
    move = { beginx = 0, beginy = -60, endx = 0, endy = 0, duration = 220, smoothing = "none", loop = true } },
  -- The blaze breathes with the fire.
  { name = "blazeflicker", layer = "blaze",
    fade = { beginopacity = 1, endopacity = 0.65, duration = 700, smoothing = "introoutro",
             oscillate = true, loop = true } },
}

soundeffects = {}

active_scene = "cellar"
initial_event = "start"
