-- Location 2, the harbour: the harbour-master's office by day and the quay
-- outside it at dusk. The storm has scattered the harbour's compass and its
-- bell. The compass's parts lie in the office (and its needle on the
-- quay); whole, it goes into the binnacle on the quay, which lights the
-- harbour lamp and brings in the pieces of the bell (in both places), to be
-- hung on the bell post. Then a page of the keeper's journal blows in, and
-- the location ends once it is mended. The office's wall safe (whose opened
-- door holds the jade coin) and the picture puzzle's box on the quay wait
-- to be played; neither is needed to finish the location.
--
-- Pictures are the build's, in location02/ of the assets (drawn from
-- assets/art/location02, listed in assets/art/art.cmake). Items, areas and
-- inventories are animations registered at their centre, so x and y below
-- are their centres in the scene; each has a hit mask named with the suffix
-- "_mask". Scenes are whole pages placed at 0, 0; the foreground pieces,
-- the office's sunbeams, the quay's lamp light and the moored boat are cut
-- from whole pages, and x, y are their top-left corners on the page
-- (art.cmake lists the same rectangles). The play screen's bar covers y 490
-- to 600.

-- Depths: greater is drawn first (areas 600, items 500: scripts/painted.lua).
-- The boat rocks behind the quay's objects;
-- the light of the sun and of the lamp falls over the objects, under the
-- foreground.
local kBack, kBoat, kLight, kFront = 1000, 950, 150, 100

inventory = {
  { name = "compass", actualname = "inv_compass", event = "compasscomplete",
    image = "location02/inventory/compass", partcount = 4, goaltext = "goal_harbour" },
  { name = "bell", actualname = "inv_bell", event = "bellcomplete",
    image = "location02/inventory/bell", partcount = 5, goaltext = "goal_harbour" },
  -- The page the wind brought: once found, the journal's puzzle mends it.
  { name = "inventory_journalpage02", actualname = "inv_journalpage", event = "pagefound",
    image = "location01/inventory/journalpage", partcount = 1, journalentry = "journal_page02" },
}

-- Its hidden objects (pictures in location02/items/), areas, doors and the
-- keeper's lines: scripts/painted.lua.
dofile( "scripts/painted.lua" )
local kit = PaintedKit( "location02" )
local Item, Place, Door, Keeper = kit.Item, kit.Place, kit.Door, kit.Keeper

scenes = { "office", "quay" }

office = {
  dialog = "intro",
  layers = {
    { name = "officeback", depth = kBack, image = "location02/office.png", x = 0, y = 0 },
    { name = "sunbeams", depth = kLight, image = "location02/office_sunbeams.png", x = 40, y = 50 },
    { name = "officechair", depth = kFront, image = "location02/office_chair.png", x = 0, y = 330 },
    { name = "officelamp", depth = kFront, image = "location02/office_lamp.png", x = 416, y = 0 },
    { name = "officehawser", depth = kFront, image = "location02/office_hawser.png", x = 620, y = 420 },
  },
  items = {
    Item( "compassbowl", "compass", 1, 160, 350 ),
    Item( "compasscard", "compass", 2, 418, 238 ),
    Item( "compassglass", "compass", 4, 698, 446 ),
    Item( "bellrope", "bell", 5, 298, 326 ),
    Item( "bellpin", "bell", 4, 474, 354 ),
    Item( "tornpage02", "inventory_journalpage02", 1, 606, 440 ),
  },
  areas = {
    Door( "officedoor", 736, 260, "686,106,786,106,786,414,686,414", "toquay" ),
    -- The wall safe in its niche under the ship's wheel; opened, it shows
    -- the jade coin in the same place.
    Place( "safe", 604, 267, { actualname = "area_harboursafe", events = { default = { eventname = "playsafe" } } } ),
    Place( "jadecoin", 604, 267, { image = "location02/areas/safeopened",
                                   events = { default = { eventname = "playjadecoin" } } } ),
  },
  particles = {
    { name = "sundust", depth = kLight, script = "assets/fx/sundust.lua", data = { dLocus = { 360, 420 } } },
  },
  sounds = {
    { name = "officeclock", loop = true, sounds = { "officeclock" } },
  },
}

quay = {
  layers = {
    { name = "quayback", depth = kBack, image = "location02/quay.png", x = 0, y = 0 },
    { name = "boat", depth = kBoat, image = "location02/quay_boat.png", x = 176, y = 150 },
    -- The harbour lamp's light, off until the compass is in its binnacle.
    { name = "lamplight", depth = kLight, image = "location02/quay_lamplight.png", x = 300, y = 130 },
    { name = "quayrope", depth = kFront, image = "location02/quay_rope.png", x = 0, y = 400 },
    { name = "quaycrates", depth = kFront, image = "location02/quay_crates.png", x = 650, y = 320 },
    { name = "quaynet", depth = kFront, image = "location02/quay_net.png", x = 140, y = 0 },
  },
  items = {
    Item( "compassneedle", "compass", 3, 150, 436 ),
    Item( "bell", "bell", 1, 672, 380 ),
    Item( "clapper", "bell", 2, 446, 452 ),
    Item( "yoke", "bell", 3, 330, 406 ),
  },
  areas = {
    Door( "quaydoor", 72, 304, "32,206,112,206,112,402,32,402", "tooffice" ),
    Place( "binnacle", 400, 372, { clickdialog = "binnacleempty", personification = 2,
                                   events = { compass = { eventname = "compassused" } } } ),
    Place( "bellpost", 625, 339, { clickdialog = "bellpostempty", personification = 1,
                                   events = { bell = { eventname = "bellused" } } } ),
    -- The picture puzzle's box on the planks.
    Place( "jigsaw", 520, 452, { image = "location02/areas/jigsawbox",
                                 events = { default = { eventname = "playjigsaw" } } } ),
  },
  particles = {
    { name = "seaglints", depth = kLight, script = "assets/fx/seaglints.lua", data = { dLocus = { 520, 262 } } },
  },
  sounds = {
    { name = "quaywaves", loop = true, sounds = { "quaywaves" } },
  },
}

-- The safe, the jade coin it holds and the picture puzzle; and the journal:
-- the book of the bar's button and the torn page at the end.
minigames = { "safe", "jadecoin", "jigsaw", "journal" }

-- The keeper's lines (his picture, string and voice: Keeper).
dialogs = {
  intro = Keeper( "harbourintro" ),
  compass = Keeper( "compass" ),
  binnacleempty = Keeper( "binnacleempty" ),
  compassset = Keeper( "compassset" ),
  bellpostempty = Keeper( "bellpostempty" ),
  bell = Keeper( "bell" ),
  done = Keeper( "harbourdone" ),
  page = Keeper( "page02" ),
}

events = {
  -- A fresh start: the compass's pieces wait to be found, both doors are
  -- open, the binnacle and the bell post are seen but not yet of use, the
  -- harbour lamp is dark; the safe and the puzzle box wait.
  { name = "start", inventory = { "compass" },
    areas = { activate = { "officedoor", "quaydoor", "safe", "jigsaw" }, visible = { "binnacle", "bellpost" } },
    layerstodeactivate = { "lamplight" }, particlestoactivate = { "sundust", "seaglints" },
    activatesounds = { "officeclock", "quaywaves" }, animations = { "sunbeamsbreathe", "boatrock" } },
  { name = "toquay", action = "quay" },
  { name = "tooffice", action = "office" },
  -- The safe opens on the jade coin, which waits in it to be looked at;
  -- the play screen completes the area clicked once its minigame is done.
  { name = "playsafe", minigame = "safe", areas = { activate = { "jadecoin" } } },
  { name = "playjadecoin", minigame = "jadecoin" },
  { name = "playjigsaw", minigame = "jigsaw" },
  -- The compass is whole: the keeper asks for it in the binnacle.
  { name = "compasscomplete", dialog = "compass", areas = { activate = { "binnacle" } } },
  -- In its binnacle: the harbour lamp is lit and the bell's pieces come.
  { name = "compassused", dialog = "compassset", areas = { complete = { "binnacle" } },
    layerstoactivate = { "lamplight" }, animations = { "lamplightglow" }, inventory = { "bell" } },
  { name = "bellcomplete", dialog = "bell", areas = { activate = { "bellpost" } } },
  { name = "bellused", dialog = "done", areas = { complete = { "bellpost" } },
    inventory = { "inventory_journalpage02" } },
  { name = "pagefound", dialog = "page" },
}

animations = {
  -- The sun's shafts come and go as clouds pass.
  { name = "sunbeamsbreathe", layer = "sunbeams",
    fade = { beginopacity = 1, endopacity = 0.55, duration = 4200, smoothing = "introoutro",
             oscillate = true, loop = true } },
  -- The moored boat rises and falls on the swell.
  { name = "boatrock", layer = "boat",
    move = { beginx = 176, beginy = 150, endx = 176, endy = 155, duration = 2600, smoothing = "introoutro",
             oscillate = true, loop = true } },
  -- The lit lamp flickers softly.
  { name = "lamplightglow", layer = "lamplight",
    fade = { beginopacity = 1, endopacity = 0.75, duration = 1300, smoothing = "introoutro",
             oscillate = true, loop = true } },
}

-- The play screen's own effects are named by its style; none here.
soundeffects = {}

active_scene = "office"
initial_event = "start"
