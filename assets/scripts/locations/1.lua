-- Location 1, the keeper's house: the study by lamplight and the moonlit
-- garden behind it. The old lantern lies in pieces in the study; once whole
-- it opens the way to the garden, where it is hung on the post, which
-- lights the garden and brings in the pieces of the keeper's spyglass (in
-- both rooms), to be set on the stone stand, where the spyglass is turned
-- on the sea.
--
-- Pictures are the build's, in location01/ of the assets (drawn from
-- assets/art). Items, areas and inventories are animations registered at
-- their centre, so x and y below are their centres in the scene; each has a
-- hit mask named with the suffix "_mask", which the play screen's style
-- gives as "imagemask". Scenes are whole pages placed at 0, 0; the pieces
-- of the foreground and the pool of light are cut from whole pages, and x, y
-- are their top-left corners on the page (assets/art/art.cmake lists the
-- same rectangles). The play screen's bar covers y 490 to 600.
--
-- The study's door opens only once the lantern is whole and the garden is
-- where to go next. The exits show the normal pointer: they have no 3D
-- portal model ("cursor").

-- Depths: greater is drawn first (areas 600, items 500: scripts/painted.lua).
local kBack, kFront = 1000, 100

-- The objects to assemble, in the bar's order. An item fills the part of
-- its inventory that its "inventoryparts" names (frame part + 1 of the
-- inventory's picture).
inventory = {
  { name = "lantern", actualname = "inv_lantern", event = "lanterncomplete",
    image = "location01/inventory/lantern", partcount = 4, goaltext = "goal_gather" },
  { name = "telescope", actualname = "inv_telescope", event = "telescopecomplete",
    image = "location01/inventory/telescope", partcount = 4, goaltext = "goal_gather" },
  -- The keeper's journal: found, it flies into the bar's journal button,
  -- which then opens the book (scripts/minigames/journal.lua).
  { name = "inventory_grampsjournal", actualname = "inv_journal", event = "journalfound",
    image = "location01/inventory/journal", partcount = 1, journalentry = "journal_found" },
  -- The page the wind tore out: once found, the journal's puzzle mends it.
  { name = "inventory_journalpage01", actualname = "inv_journalpage", event = "pagefound",
    image = "location01/inventory/journalpage", partcount = 1, journalentry = "journal_page" },
}

-- Its hidden objects (pictures in location01/items/), areas, doors and the
-- keeper's lines: scripts/painted.lua.
dofile( "scripts/painted.lua" )
local kit = PaintedKit( "location01" )
local Item, Place, Door, Keeper = kit.Item, kit.Place, kit.Door, kit.Keeper

scenes = { "study", "garden" }

study = {
  dialog = "intro",
  layers = {
    { name = "studyback", depth = kBack, image = "location01/study.png", x = 0, y = 0 },
    { name = "studychair", depth = kFront, image = "location01/study_chair.png", x = 0, y = 397 },
    { name = "studyplant", depth = kFront, image = "location01/study_plant.png", x = 506, y = 328 },
    { name = "studycurtain", depth = kFront, image = "location01/study_curtain.png", x = 227, y = 54 },
  },
  items = {
    Item( "lanternbase", "lantern", 1, 152, 366 ),
    Item( "chimney", "lantern", 2, 560, 418 ),
    Item( "item_hammer_2", "lantern", 3, 390, 322, "location01/items/wick" ),
    Item( "handle", "lantern", 4, 410, 236 ),
    Item( "eyepiece", "telescope", 2, 322, 248 ),
    Item( "lens", "telescope", 3, 300, 300 ),
    Item( "journalbook", "inventory_grampsjournal", 1, 430, 468 ),
  },
  areas = {
    Door( "area_grampsoffice", 681, 278, "630,140,730,140,730,420,630,420", "togarden",
          { actualname = "area_studydoor", image = "location01/areas/studydoor" } ),
  },
  sounds = {
    { name = "lampcrackle", loop = true, sounds = { "lampcrackle" } },
  },
}

garden = {
  layers = {
    { name = "gardenback", depth = kBack, image = "location01/garden.png", x = 0, y = 0 },
    -- The lantern's light, off until the lantern hangs on its post.
    { name = "lightpool", depth = kBack - 1, image = "location01/garden_lightpool.png", x = 139, y = 139 },
    { name = "gardenbush", depth = kFront, image = "location01/garden_bush.png", x = 618, y = 358 },
    { name = "gardengrass", depth = kFront, image = "location01/garden_grass.png", x = 38, y = 394 },
    { name = "gardenbranch", depth = kFront, image = "location01/garden_branch.png", x = 188, y = 0 },
  },
  items = {
    Item( "spyglasstube", "telescope", 1, 452, 470 ),
    Item( "tripod", "telescope", 4, 668, 392 ),
    Item( "tornpage", "inventory_journalpage01", 1, 630, 406 ),
  },
  areas = {
    Door( "gardendoor", 105, 326, "64,210,146,210,146,440,64,440", "tostudy" ),
    Place( "hook", 330, 330, { clickdialog = "hookdark", personification = 1,
                               events = { lantern = { eventname = "lanternused" } } } ),
    Place( "stand", 570, 330, { clickdialog = "standempty", personification = 2,
                                events = { telescope = { eventname = "telescopeused" } } } ),
  },
  particles = {
    { name = "fireflies", depth = kFront, script = "assets/fx/fireflies.lua", data = { dLocus = { 470, 400 } } },
  },
  sounds = {
    { name = "crickets", loop = true, sounds = { "crickets" } },
  },
}

-- The spyglass on its stand, and the journal: the book of the bar's button
-- and the torn page at the end.
minigames = { "spyglass", "journal" }

-- The keeper's lines (his picture, string and voice: Keeper).
dialogs = {
  intro = Keeper( "intro" ),
  lantern = Keeper( "lantern" ),
  hookdark = Keeper( "hookdark" ),
  lanternlit = Keeper( "lanternlit" ),
  standempty = Keeper( "standempty" ),
  telescope = Keeper( "telescope" ),
  done = Keeper( "done" ),
  journal = Keeper( "journal" ),
  page = Keeper( "page" ),
}

events = {
  -- A fresh start: the lantern's pieces wait to be found, the study's door
  -- waits for the lantern, the stand is seen but not yet of use, the garden
  -- is dark but for its fireflies.
  { name = "start", inventory = { "lantern", "inventory_grampsjournal" },
    areas = { activate = { "gardendoor" },
              visible = { "area_grampsoffice", "hook", "stand" } },
    layerstodeactivate = { "lightpool" }, particlestoactivate = { "fireflies" },
    activatesounds = { "lampcrackle", "crickets" } },
  { name = "togarden", action = "garden" },
  { name = "tostudy", action = "study" },
  -- The lantern is whole: the keeper asks for it on the post, and the way
  -- to the garden opens.
  { name = "lanterncomplete", dialog = "lantern", areas = { activate = { "hook", "area_grampsoffice" } } },
  -- The lantern hangs lit: its light spreads and the spyglass's pieces
  -- can be found.
  { name = "lanternused", dialog = "lanternlit", areas = { complete = { "hook" } },
    layerstoactivate = { "lightpool" }, animations = { "lightpoolglow" },
    inventory = { "telescope" } },
  { name = "telescopecomplete", dialog = "telescope", areas = { activate = { "stand" } } },
  -- On its stand the spyglass is looked through at once (its minigame);
  -- done, the keeper speaks and the wind takes his page.
  { name = "telescopeused", minigame = "spyglass", dialog = "done", areas = { complete = { "stand" } },
    inventory = { "inventory_journalpage01" } },
  { name = "journalfound", dialog = "journal" },
  { name = "pagefound", dialog = "page" },
}

-- The lantern's light breathes softly once it hangs on the post.
animations = {
  { name = "lightpoolglow", layer = "lightpool",
    fade = { beginopacity = 1, endopacity = 0.7, duration = 1800, smoothing = "introoutro",
             oscillate = true, loop = true } },
}

-- The play screen's own effects are named by its style; none here.
soundeffects = {}

active_scene = "study"
initial_event = "start"
