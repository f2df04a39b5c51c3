-- The compact locations (4 to 9): one room each, drawn from one kit
-- (assets/art/compact/room.svg, which the build recolours and furnishes for
-- each place: assets/art/art.cmake). A location script runs this file and
-- calls CompactLocation with what is its own; the globals the play screen
-- reads (inventory, scenes, room, dialogs, events, ...) are set here.
--
-- How each plays: six things lie hidden about the room, each a part of
-- the keeper's tray ("tray"). The tray whole, the first station wakes.
-- With one station the tray is set on it and its minigame starts; with
-- two, the first is clicked and its minigame played, which wakes the
-- second, on which the tray is set for the last minigame. The last one
-- done (solved or skipped), the place is complete; on places 4 to 7 the
-- wind first takes the journal's page, which is found in the room and
-- mended in the journal's puzzle.
--
-- Pictures: the room is location<NN>/room.png (a whole page at 0, 0); the
-- things compact/items/NAME and the tray compact/inventory/tray are
-- animations placed by their centres, as are the stations. The bar covers
-- y 490 to 600.

local kBack, kAreas, kItems = 1000, 600, 500
-- The tray's parts, in the order of its frames (art.cmake).
local kThings = { "key", "cog", "crystal", "quill", "shell", "phial" }
-- The places whose end is the journal's puzzle.
local kLastJournalPuzzle = 7

-- place: {
--   number = N, the location;
--   things = { key = { x, y }, ... }, where each of kThings lies;
--   stations = { { name, image, x, y }, ... }, one or two, in the order
--     played; name is the minigame's (scripts/minigames/NAME.lua), the area
--     "NAME" with the label "area_NAME" unless label says otherwise;
--   page = { x, y }, where the torn page lies (places 4 to 7);
--   sounds = { name, ... }, looped sound effects of the room (optional);
-- }
-- The dialogs are the place's strings "dlg_locNN_intro", "_tray" (the tray
-- whole), "_next" (the first of two minigames done), "_done" and "_page".
function CompactLocation( place )
  local nn = string.format( "%02d", place.number )
  local function Line( name )
    local key = "dlg_loc" .. nn .. "_" .. name
    return { image = "keeper", text = key, sound = key }
  end

  local items = {}
  for part, thing in ipairs( kThings ) do
    local at = place.things[thing]
    table.insert( items, { name = thing, inventory = "tray", inventoryparts = { part }, depth = kItems,
                           image = "compact/items/" .. thing, x = at[1], y = at[2] } )
  end

  inventory = {
    { name = "tray", actualname = "inv_tray", event = "trayfull", image = "compact/inventory/tray",
      partcount = table.getn( kThings ), goaltext = "goal_tray" },
  }
  dialogs = { intro = Line( "intro" ), tray = Line( "tray" ), done = Line( "done" ) }

  local stations = place.stations
  local first, last = stations[1], stations[table.getn( stations )]
  local areas, visible, minigameNames = {}, {}, { "journal" }
  events = {
    { name = "start", inventory = { "tray" }, areas = { visible = visible },
      activatesounds = place.sounds },
    { name = "trayfull", dialog = "tray", areas = { activate = { first.name } } },
  }
  for i, station in ipairs( stations ) do
    local area = { name = station.name, actualname = station.label or ("area_" .. station.name), depth = kAreas,
                   hasactiveframe = true, hascompletedframe = true, personification = 2,
                   image = station.image, x = station.x, y = station.y }
    local play = { name = "play" .. station.name, minigame = station.name }
    if station == last then
      -- The tray is set on the last station; its minigame ends the place.
      area.events = { tray = { eventname = play.name } }
      play.dialog = "done"
      if place.number <= kLastJournalPuzzle then
        play.inventory = { "inventory_journalpage" .. nn }
      end
    else
      area.events = { default = { eventname = play.name } }
      play.areas = { activate = { stations[i + 1].name } }
      play.dialog = "next"
      dialogs.next = Line( "next" )
    end
    table.insert( areas, area )
    table.insert( visible, station.name )
    table.insert( minigameNames, station.name )
    table.insert( events, play )
  end

  if place.number <= kLastJournalPuzzle then
    table.insert( inventory, { name = "inventory_journalpage" .. nn, actualname = "inv_journalpage",
                               event = "pagefound", image = "location01/inventory/journalpage", partcount = 1,
                               journalentry = "journal_page" .. nn } )
    table.insert( items, { name = "tornpage", inventory = "inventory_journalpage" .. nn, inventoryparts = { 1 },
                           depth = kItems, image = "location01/items/tornpage", x = place.page[1], y = place.page[2] } )
    table.insert( events, { name = "pagefound", dialog = "page" } )
    dialogs.page = Line( "page" )
  end

  local sounds = {}
  for _, name in ipairs( place.sounds or {} ) do
    table.insert( sounds, { name = name, loop = true, sounds = { name } } )
  end

  scenes = { "room" }
  room = {
    dialog = "intro",
    layers = { { name = "roomback", depth = kBack, image = "location" .. nn .. "/room.png", x = 0, y = 0 } },
    items = items,
    areas = areas,
    sounds = sounds,
  }
  minigames = minigameNames
  animations = {}
  soundeffects = {}
  active_scene = "room"
  initial_event = "start"
end
