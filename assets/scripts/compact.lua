-- The compact locations (4 to 9): one room each, drawn from one kit
-- (assets/art/compact/room.svg, which the build recolours and furnishes for
-- each place: assets/art/art.cmake). A location script runs this file and
-- calls CompactLocation with what is its own; the globals the play screen
-- reads (inventory, scenes, room, dialogs, events, ...) are set here.
--
-- How each plays: six things of the place's own lie hidden about the room,
-- tinted into its light and some partly behind what stands in front; they
-- fill the keeper's tray ("tray"). The tray whole, the first station wakes.
-- With one station the tray is set on it and its minigame starts; with
-- two, the first is clicked and its minigame played, which wakes the
-- second, on which the tray is set for the last minigame. The last one
-- done (solved or skipped), what it set going shows in the room, and the
-- piece of the lamp's heart it freed lies by the station to be taken (on
-- place 9 the casket gives the last piece itself, in its minigame; place 8
-- holds none); on
-- places 4 to 7 the wind takes the journal's page too, which is found in
-- the room and mended in the journal's puzzle. With the piece taken (and
-- the page mended) the place is complete.
--
-- Pictures: the room is location<NN>/room.png (a whole page at 0, 0), what
-- stands in front and what shows at the end location<NN>/NAME.png, placed
-- by their top-left corners (art.cmake cuts them from compact/front.svg);
-- the things compact/items/<NN>NAME, the tray compact/inventory/tray<NN>
-- and the heart's piece are animations placed by their centres, as are the
-- stations. The bar covers y 490 to 600.

-- Depths: greater is drawn first. What shows at the end lies over the
-- room and under everything in it; what stands in front, over everything.
local kBack, kLit, kAreas, kItems, kFront = 1000, 990, 600, 500, 100
-- The places whose end is the journal's puzzle.
local kLastJournalPuzzle = 7

-- place: {
--   number = N, the location;
--   things = { { name, x, y }, ... }, the six things in the order of the
--     tray's frames (art.cmake), each where it lies;
--   front = { { name, x, y }, ... }, what stands in front of them;
--   lit = { { name, x, y, animation, turnsabout = { cx, cy } }, ... }, what
--     shows once the last minigame is done, each with the move, fade or
--     rotate table of its animation (optional); a piece that turns names
--     the point of its picture it turns about (turnsabout; its top-left
--     corner otherwise), a wheel its middle;
--   heart = { x, y }, where the freed piece of the heart lies (none on the
--     place whose last minigame gives it, nor on place 8, which has none);
--   stations = { { name, image, x, y }, ... }, one or two, in the order
--     played; name is the minigame's (scripts/minigames/NAME.lua), the area
--     "NAME" with the label "area_NAME" unless label says otherwise;
--   page = { x, y }, where the torn page lies (places 4 to 7);
--   sounds = { name, ... }, looped sound effects of the room (optional);
-- }
-- The dialogs are the place's strings "dlg_locNN_intro", "_tray" (the tray
-- whole), "_next" (the first of two minigames done), "_done" and "_page";
-- the goal of the tray is "goal_locNN", the journal's entry of the piece
-- "journal_heartNN".
function CompactLocation( place )
  local nn = string.format( "%02d", place.number )
  local function Line( name )
    local key = "dlg_loc" .. nn .. "_" .. name
    return { image = "keeper", text = key, sound = key }
  end

  local items = {}
  for part, thing in ipairs( place.things ) do
    table.insert( items, { name = thing[1], inventory = "tray", inventoryparts = { part }, depth = kItems,
                           image = "compact/items/" .. nn .. thing[1], x = thing[2], y = thing[3] } )
  end

  inventory = {
    { name = "tray", actualname = "inv_tray", event = "trayfull", image = "compact/inventory/tray" .. nn,
      partcount = table.getn( place.things ), goaltext = "goal_loc" .. nn },
  }
  local layers = { { name = "roomback", depth = kBack, image = "location" .. nn .. "/room.png", x = 0, y = 0 } }
  for _, piece in ipairs( place.front or {} ) do
    table.insert( layers, { name = piece[1], depth = kFront, image = "location" .. nn .. "/" .. piece[1] .. ".png",
                            x = piece[2], y = piece[3] } )
  end
  local lit, litAnimations = {}, {}
  for _, piece in ipairs( place.lit or {} ) do
    local layer = { name = piece[1], depth = kLit, image = "location" .. nn .. "/" .. piece[1] .. ".png",
                    x = piece[2], y = piece[3] }
    if piece.turnsabout then
      -- The picture's point given stands where it would with the picture
      -- placed by its corner, and the picture turns about it.
      local cx, cy = piece.turnsabout[1], piece.turnsabout[2]
      layer.xcenter, layer.ycenter = cx, cy
      layer.x, layer.y = piece[2] + cx, piece[3] + cy
    end
    table.insert( layers, layer )
    table.insert( lit, piece[1] )
    if piece[4] then
      local animation = { name = piece[1], layer = piece[1] }
      for key, value in pairs( piece[4] ) do
        animation[key] = value
      end
      table.insert( litAnimations, animation )
    end
  end
  dialogs = { intro = Line( "intro" ), tray = Line( "tray" ), done = Line( "done" ) }

  local stations = place.stations
  local first, last = stations[1], stations[table.getn( stations )]
  local areas, visible, minigameNames = {}, {}, { "journal" }
  events = {
    { name = "start", inventory = { "tray" }, areas = { visible = visible },
      layerstodeactivate = lit, activatesounds = place.sounds },
    { name = "trayfull", dialog = "tray", areas = { activate = { first.name } } },
  }
  for i, station in ipairs( stations ) do
    local area = { name = station.name, actualname = station.label or ("area_" .. station.name), depth = kAreas,
                   hasactiveframe = true, hascompletedframe = true, personification = 2,
                   image = station.image, x = station.x, y = station.y }
    local play = { name = "play" .. station.name, minigame = station.name }
    if station == last then
      -- The tray is set on the last station; its minigame frees the
      -- heart's piece (or gives it) and sets the room going.
      area.events = { tray = { eventname = play.name } }
      play.dialog = "done"
      play.layerstoactivate = lit
      play.animations = {}
      for _, animation in ipairs( litAnimations ) do
        table.insert( play.animations, animation.name )
      end
      play.inventory = {}
      if place.heart then
        table.insert( play.inventory, "heartpiece" )
      end
      if place.number <= kLastJournalPuzzle then
        table.insert( play.inventory, "inventory_journalpage" .. nn )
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

  if place.heart then
    table.insert( inventory, { name = "heartpiece", actualname = "inv_heartpiece", image = "compact/inventory/heartpiece",
                               partcount = 1, journalentry = "journal_heart" .. nn } )
    table.insert( items, { name = "heartpiece", inventory = "heartpiece", inventoryparts = { 1 }, depth = kItems,
                           image = "compact/items/heartpiece", x = place.heart[1], y = place.heart[2] } )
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
    layers = layers,
    items = items,
    areas = areas,
    sounds = sounds,
  }
  minigames = minigameNames
  animations = litAnimations
  soundeffects = {}
  active_scene = "room"
  initial_event = "start"
end
