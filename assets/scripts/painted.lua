-- The painted locations' makers (1 to 3): a location script runs this file
-- (dofile( "scripts/painted.lua" )) and takes from PaintedKit the makers of
-- its hidden objects, areas, doors and the keeper's lines, for its own
-- folder of pictures (location01 ...). Items and areas are animations
-- registered at their centre, so x and y are centres in the scene.

-- Depths: greater is drawn first (the locations' own kAreas and kItems).
local kAreas, kItems = 600, 500

function PaintedKit( folder )
  local kit = {}

  -- A hidden object: the part of its inventory it fills, its centre in the
  -- scene and its picture, FOLDER/items/NAME unless image names another.
  function kit.Item( name, inventory, part, x, y, image )
    return { name = name, inventory = inventory, inventoryparts = { part }, depth = kItems,
             image = image or (folder .. "/items/" .. name), x = x, y = y }
  end

  -- An area whose picture has its hilight, active and completed frames:
  -- the keys of t and its name, centre and depth; its picture is
  -- FOLDER/areas/NAME and its label "area_NAME" unless t says otherwise.
  function kit.Place( name, x, y, t )
    t.name, t.depth, t.x, t.y = name, kAreas, x, y
    t.image = t.image or folder .. "/areas/" .. name
    t.actualname = t.actualname or "area_" .. name
    t.hasactiveframe, t.hascompletedframe = true, true
    return t
  end

  -- A door to the other scene: its hilight round its centre, path the
  -- outline a click must fall in, event the event the click raises. Its
  -- picture and label are as a Place's unless t (optional) says otherwise.
  function kit.Door( name, x, y, path, event, t )
    t = t or {}
    t.name, t.isportal, t.depth, t.x, t.y = name, true, kAreas, x, y
    t.image = t.image or folder .. "/areas/" .. name
    t.actualname = t.actualname or "area_" .. name
    t.hilightcenterx, t.hilightcentery, t.path = x, y, path
    t.events = { default = { eventname = event } }
    return t
  end

  -- A line of the keeper: his entry in the play screen's dialogue style,
  -- the string dlg_LINE and his voice of the same name (the build speaks
  -- each line of the string table under the line's own name).
  function kit.Keeper( line )
    return { image = "keeper", text = "dlg_" .. line, sound = "dlg_" .. line }
  end

  return kit
end
