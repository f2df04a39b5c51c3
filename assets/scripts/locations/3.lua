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

-- Depths: greater is drawn first (areas 600, items 500: scripts/painted.lua).
-- The blaze lies over the cellar's picture
-- and under everything in it; the rain falls in front of everything.
local kBack, kLight, kFront, kWeather = 1000, 990, 100, 50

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

-- Its hidden objects (pictures in location03/items/), areas, doors and the
-- keeper's lines: scripts/painted.lua.
dofile( "scripts/painted.lua" )
local kit = PaintedKit( "location03" )
local Item, Place, Door, Keeper = kit.Item, kit.Place, kit.Door, kit.Keeper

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
    Door( "cellardoor", 705, 170, "648,60,762,60,762,280,648,280", "togarden" ),
    Place( "furnace", 165, 390, { clickdialog = "furnacelow", personification = 2,
                                  events = { bellows = { eventname = "furnacelit" } } } ),
    -- The still: the herbs go in once the furnace blazes, and it plays
    -- the alchemy.
    Place( "alembic", 440, 318, { personification = 2,
                                  events = { herbs = { eventname = "playalchemy" } } } ),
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
    Door( "gardenhatch", 125, 410, "34,470,62,354,198,354,224,470", "tocellar" ),
    -- The tiled picture on the shed: the sliding tiles.
    Place( "mosaic", 640, 282, { events = { default = { eventname = "playslide" } } } ),
  },
  particles = {
    { name = "raindrops", depth = kWeather, script = "assets/fx/rain.lua", data = { dLocus = { 400, 0 } } },
  },
  sounds = {
    { name = "rain", loop = true, sounds = { "rain" } },
  },
}

minigames = { "alchemy", "slide", "journal" }

-- The keeper's lines (his picture, string and voice: Keeper).
dialogs = {
  intro = Keeper( "cellarintro" ),
  furnacelow = Keeper( "furnacelow" ),
  bellows = Keeper( "bellows" ),
  furnacelit = Keeper( "furnacelit" ),
  herbs = Keeper( "herbs" ),
  tincture = Keeper( "tincture" ),
  mosaic = Keeper( "mosaic" ),
  page = Keeper( "page03" ),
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
