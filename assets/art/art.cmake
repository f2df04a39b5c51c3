# What the build draws from the SVG sources of this folder, and where each
# picture lands in the staged assets (tools/art/CMakeLists.txt holds the
# functions). An animation's frames come from one SVG: elements of class
# "frame" are drawn only in the frames their classes f0, f1 ... name.
# Every animation is registered at the centre of its page; scripts place
# it by that point.

# The title screen's picture, shown at twice its size.
nb_art_picture(title.svg images/title.png)

# Location 1: the study by lamplight and the moonlit garden. The scenes are
# whole 800x600 pages, placed at 0,0. Their foreground pieces and the
# garden's pool of light are drawn on whole pages too, but each is cut to
# its own rectangle (x y width height on the page; scripts/locations/1.lua
# places it at that x, y): mostly empty full-page layers would cost a
# 1024x1024 texture each and a full-window fill every frame.
foreach(scene study garden)
  nb_art_picture(location01/${scene}.svg location01/${scene}.png)
endforeach()
nb_art_picture(location01/study_front.svg location01/study_chair.png CROP 0 397 310 203)
nb_art_picture(location01/study_front.svg location01/study_plant.png CROP 506 328 196 180)
nb_art_picture(location01/study_front.svg location01/study_curtain.png CROP 227 54 93 272)
nb_art_picture(location01/garden_front.svg location01/garden_bush.png CROP 618 358 182 146)
nb_art_picture(location01/garden_front.svg location01/garden_grass.png CROP 38 394 544 108)
nb_art_picture(location01/garden_front.svg location01/garden_branch.png CROP 188 0 154 68)
nb_art_picture(location01/garden_lightpool.svg location01/garden_lightpool.png CROP 139 139 382 382)

# Hidden objects: frame 0 the look in the scene, frame 1 the found look.
foreach(item lanternbase chimney wick eyepiece lens spyglasstube tripod)
  nb_art_animation(location01/items/${item}.svg location01/items/${item} FRAMES 2 MASK _mask)
endforeach()
# An object drawn in thin strokes (here the wire handle) is found by a click
# beside a stroke too: its mask grows by a few pixels all round.
set(kThinObjectMaskGrow 6)
nb_art_animation(location01/items/handle.svg location01/items/handle FRAMES 2 MASK _mask
                 MASKGROW ${kThinObjectMaskGrow})
# Inventories: frame 0 the whole object, 1 its holder, then one per part.
nb_art_animation(location01/inventory/lantern.svg location01/inventory/lantern FRAMES 6 MASK _mask COLUMNS 3)
nb_art_animation(location01/inventory/telescope.svg location01/inventory/telescope FRAMES 6 MASK _mask COLUMNS 3)
# Areas: frame 0 the hilight, 1 the active look, 2 the completed look; the
# exits have the hilight alone.
nb_art_animation(location01/areas/hook.svg location01/areas/hook FRAMES 3 MASK _mask)
nb_art_animation(location01/areas/stand.svg location01/areas/stand FRAMES 3 MASK _mask)
nb_art_animation(location01/areas/studydoor.svg location01/areas/studydoor FRAMES 1 MASK _mask)
nb_art_animation(location01/areas/gardendoor.svg location01/areas/gardendoor FRAMES 1 MASK _mask)

# The play screen's bar across the bottom (800x110 at y 490) and its parts.
nb_art_picture(hud/bar.svg hud/bar.png)
nb_art_picture(hud/barfront.svg hud/barfront.png)
nb_art_picture(hud/progress.svg hud/progress.png)
nb_art_picture(hud/hintback.svg hud/hintback.png)
# The buttons, each in three states from one SVG: normal, hover, pressed.
foreach(button left right pause)
  nb_art_picture(hud/${button}.svg hud/${button}.png FRAME 0)
  nb_art_picture(hud/${button}.svg hud/${button}_over.png FRAME 1)
  nb_art_picture(hud/${button}.svg hud/${button}_down.png FRAME 2)
endforeach()
# An inventory's progress bar: caps and one-pixel centre columns.
foreach(piece frameleft framecenter frameright fillleft fillcenter fillright)
  nb_art_picture(hud/invbar.svg hud/invbar_${piece}.png ELEMENT ${piece})
endforeach()
# The hint gauge: 0 background, 1 fill, 2 glow, 3 hilight.
nb_art_animation(hud/hint.svg hud/hint FRAMES 4 COLUMNS 4)
# The journal button: 0 the button, 1 its hilight.
nb_art_animation(hud/journal.svg hud/journal FRAMES 2)

# Pointers; their hot spots (from the top-left corner) are normal 3,2,
# portal 16,16, use 16,16, lock 16,16.
foreach(cursor normal portal use lock)
  nb_art_picture(cursors/${cursor}.svg cursors/${cursor}.png)
endforeach()

# The dialogue's speaker and speech panel, the tutorial's box and arrow, and
# the panels of the pause and "location complete" dialogs (the quit dialog
# slides in on the sliding dialogs' panel, dialogs/dialog.png, below).
nb_art_picture(characters/keeper.svg characters/keeper.png)
nb_art_picture(dialogs/speech.svg dialogs/speech.png)
nb_art_picture(tutorial/box.svg tutorial/box.png)
nb_art_picture(tutorial/arrow.svg tutorial/arrow.png)
foreach(panel pause complete)
  nb_art_picture(dialogs/${panel}.svg dialogs/${panel}.png)
endforeach()

# The title screen's backdrop, the "Paused" sign, the game's own pointer
# (frame 0, its hot spot the top-left pixel) with its shadow (frame 1),
# and the panel of the sliding dialogs.
nb_art_picture(ui/backdrop.svg images/backdrop.png)
nb_art_picture(ui/paused.svg images/paused.png)
nb_art_picture(ui/pointer.svg images/cursor_arrow.png FRAME 0)
nb_art_picture(ui/pointer.svg images/cursor_shadow.png FRAME 1)
nb_art_picture(dialogs/dialog.svg dialogs/dialog.png)
# The sound-level slider: the rail's pieces, and the thumb at rest, pressed
# and under the pointer.
foreach(piece railtop railmiddle railbottom)
  nb_art_picture(ui/rail.svg images/slider/${piece}.png ELEMENT ${piece})
endforeach()
nb_art_picture(ui/thumb.svg images/slider/thumb.png FRAME 0)
nb_art_picture(ui/thumb.svg images/slider/thumbdown.png FRAME 1)
nb_art_picture(ui/thumb.svg images/slider/thumbover.png FRAME 2)

# The location map (scripts/mapdemo.lua): one country, map/map.svg, drawn
# under a view per picture. The large map is the whole country. The journey
# NN, to the location NN + 1, has its regional map, the country at twice
# the scale about that location (where the map's zoom ends, so that it hands
# over without a jump) under the page's frame and the caption's banner, and
# its route, the journey's road alone on a clear page that lines up with it.
nb_art_picture(map/map.svg images/map/large.png STYLE ".banner, .routes { display: none }")
foreach(journey 00 01 02 03 04 05 06 07 08)
  math(EXPR number "${journey} + 1")
  nb_art_point(map/map.svg location0${number} x y)
  set(zoom "transform: translate(-${x}px, -${y}px) scale(2)")
  nb_art_picture(map/map.svg images/map/region${journey}.png STYLE ".land { ${zoom} }" ".routes { display: none }")
  nb_art_picture(map/map.svg images/map/route${journey}.png
    STYLE ".land, .page, .banner, .route { display: none }" ".routes { ${zoom} }" ".route.j${journey} { display: inline }")
endforeach()
foreach(picture dot carriage compass road)
  nb_art_picture(map/${picture}.svg images/map/${picture}.png)
endforeach()

# The jigsaw (scripts/minigames/jigsaw.lua): tools/art/cut-jigsaw makes the
# pieces (frames 0-8, their shadows 9-17) and the tray from one painting.
nb_art_animation(minigames/jigsaw/cutouts.svg minigames/jigsaw/cutouts FRAMES 18 COLUMNS 6)
nb_art_animation(minigames/jigsaw/slot.svg minigames/jigsaw/slot FRAMES 2)
nb_art_picture(minigames/jigsaw/board.svg minigames/jigsaw/board.png)
nb_art_picture(minigames/jigsaw/scrim.svg minigames/jigsaw/scrim.png)
nb_art_picture(minigames/jigsaw/tutorial.svg minigames/jigsaw/tutorial.png)
foreach(piece frameleft framecenter frameright fillleft fillcenter fillright)
  nb_art_picture(minigames/jigsaw/skipbar.svg minigames/jigsaw/bar_${piece}.png ELEMENT ${piece})
endforeach()
foreach(button help exit menu)
  nb_art_picture(minigames/jigsaw/button.svg minigames/jigsaw/${button}.png FRAME 0
    STYLE ".glyph { display: none }" ".glyph.${button} { display: inline }")
  nb_art_picture(minigames/jigsaw/button.svg minigames/jigsaw/${button}_over.png FRAME 1
    STYLE ".glyph { display: none }" ".glyph.${button} { display: inline }")
  nb_art_picture(minigames/jigsaw/button.svg minigames/jigsaw/${button}_down.png FRAME 2
    STYLE ".glyph { display: none }" ".glyph.${button} { display: inline }")
endforeach()

# The water circuit (scripts/minigames/circuit.lua): the dusk behind it,
# its cabinet and the tube shine drawn over the water, the buttons (at rest,
# under the pointer) and their lamps (dark, lit, failed), the water of each
# pipe by its kind (pipes numbered along each row, then the ten across to the
# row below); its station is the compact locations' (below).
nb_art_picture(minigames/circuit/scrim.svg minigames/circuit/scrim.png)
nb_art_picture(minigames/circuit/board.svg minigames/circuit/board.png)
nb_art_picture(minigames/circuit/overlay.svg minigames/circuit/overlay.png)
nb_art_animation(minigames/circuit/button.svg minigames/circuit/button FRAMES 2)
nb_art_animation(minigames/circuit/bulb.svg minigames/circuit/bulb FRAMES 3)
set(nb_circuit_pipes h h h v dr dl v dr dl v dr dl v h h h v dr dl v dr dl v dr dl v h h h v dr dl v dr dl v dr dl v
  h h h)
set(nb_circuit_pipe 0)
foreach(kind IN LISTS nb_circuit_pipes)
  math(EXPR nb_circuit_pipe "${nb_circuit_pipe} + 1")
  string(LENGTH "${nb_circuit_pipe}" digits)
  if(digits EQUAL 1)
    set(nb_circuit_pipe "0${nb_circuit_pipe}")
  endif()
  nb_art_picture(minigames/circuit/water_${kind}.svg minigames/circuit/pipe${nb_circuit_pipe}.png)
endforeach()
# The safe, the spyglass and the jade coin (scripts/minigames/safe.lua,
# spyglass.lua, jadecoin.lua). The safe's drums: frame 0 a symbol at rest,
# 1-3 rolling on to the next.
foreach(symbol 1 2 3 4 5)
  nb_art_animation(minigames/safe/symbol${symbol}.svg minigames/safe/symbol${symbol} FRAMES 4 COLUMNS 4)
endforeach()
foreach(picture door head tail hilight)
  nb_art_picture(minigames/safe/${picture}.svg minigames/safe/${picture}.png)
endforeach()
# The spyglass: frame 0 searching, 1 something in view.
nb_art_animation(minigames/spyglass/viewfinder.svg minigames/spyglass/viewfinder FRAMES 2)
foreach(picture harbour ship gull kite lantern)
  nb_art_picture(minigames/spyglass/${picture}.svg minigames/spyglass/${picture}.png)
endforeach()
# The coin, its gleam running over four frames, and its sparkle. (The
# puzzles' buttons, notes, skip bar and shade are the jigsaw's.)
nb_art_animation(minigames/jadecoin/coin.svg minigames/jadecoin/coin FRAMES 4 COLUMNS 4)
foreach(picture sparkle)
  nb_art_picture(minigames/jadecoin/${picture}.svg minigames/jadecoin/${picture}.png)
endforeach()
# The journal (scripts/minigames/journal.lua): the dusk behind it, the open
# book as read (frame 0) and as the puzzle's window with the torn page's
# outline (frame 1), the finished page of location 1, its six torn pieces (frame k: column k % 2,
# row k / 2 of the page) and the book's and the puzzle's buttons (at rest,
# under the pointer, pressed). Location 1 hides the keeper's journal in the
# study and, at the end, its torn page in the garden: their items (frame 0
# in the scene, 1 found) and inventories (0 whole, 1 the holder, 2 in place).
foreach(item journalbook tornpage)
  nb_art_animation(location01/items/${item}.svg location01/items/${item} FRAMES 2 MASK _mask)
endforeach()
foreach(inventory journal journalpage)
  nb_art_animation(location01/inventory/${inventory}.svg location01/inventory/${inventory} FRAMES 3 MASK _mask COLUMNS 3)
endforeach()
nb_art_picture(minigames/journal/scrim.svg minigames/journal/scrim.png)
nb_art_picture(minigames/journal/book.svg minigames/journal/book.png FRAME 0)
nb_art_picture(minigames/journal/book.svg minigames/journal/book_puzzle.png FRAME 1)
nb_art_picture(minigames/journal/page01.svg minigames/journal/page01.png)
nb_art_animation(minigames/journal/torn01.svg minigames/journal/torn01 FRAMES 6 COLUMNS 3
  STYLE ".page{display:none}" ".page.p01{display:inline}")
foreach(button previous next close help skip)
  nb_art_picture(minigames/journal/${button}.svg minigames/journal/${button}.png FRAME 0)
  nb_art_picture(minigames/journal/${button}.svg minigames/journal/${button}_over.png FRAME 1)
  nb_art_picture(minigames/journal/${button}.svg minigames/journal/${button}_down.png FRAME 2)
endforeach()
# The workshop's chest, gears, jar, tile and tangram puzzles
# (scripts/minigames/chest.lua, gears.lua, jar.lua, tiles.lua, tangram.lua):
# their shared dusk and help and skip buttons (at rest, under the pointer,
# pressed); each one's panel (660x430, drawn by its middle at 400, 300), its
# pieces (one a frame) and its slots (0 the place, 1 its glow while filled);
# the chest's cushion and its end shine (four frames), the gear box's latch
# bar and axle caps; and each one's station in location 1's workshop (0 its
# hilight, 1 the puzzle waiting, 2 the puzzle done).
nb_art_picture(minigames/variants/scrim.svg minigames/variants/scrim.png)
foreach(button help skip)
  nb_art_picture(minigames/variants/${button}.svg minigames/variants/${button}.png FRAME 0)
  nb_art_picture(minigames/variants/${button}.svg minigames/variants/${button}_over.png FRAME 1)
  nb_art_picture(minigames/variants/${button}.svg minigames/variants/${button}_down.png FRAME 2)
endforeach()
foreach(puzzle chest gears jar tiles tangram)
  nb_art_picture(minigames/${puzzle}/panel.svg minigames/${puzzle}/panel.png)
  nb_art_animation(minigames/${puzzle}/station.svg minigames/${puzzle}/station FRAMES 3 MASK _mask)
endforeach()
nb_art_animation(minigames/jar/stones.svg minigames/jar/stones FRAMES 7 COLUMNS 7)
nb_art_animation(minigames/jar/slot.svg minigames/jar/slot FRAMES 2)
nb_art_animation(minigames/tiles/tiles.svg minigames/tiles/tiles FRAMES 10 COLUMNS 5)
nb_art_animation(minigames/tiles/slot.svg minigames/tiles/slot FRAMES 2)
nb_art_animation(minigames/chest/medallion.svg minigames/chest/medallion FRAMES 4 COLUMNS 4)
nb_art_animation(minigames/chest/slot.svg minigames/chest/slot FRAMES 2)
nb_art_animation(minigames/chest/shine.svg minigames/chest/shine FRAMES 4 COLUMNS 2)
nb_art_picture(minigames/chest/bottom.svg minigames/chest/bottom.png)
nb_art_animation(minigames/gears/gears.svg minigames/gears/gears FRAMES 4 COLUMNS 4)
nb_art_picture(minigames/gears/bar.svg minigames/gears/bar.png)
nb_art_picture(minigames/gears/overlay.svg minigames/gears/overlay.png)
nb_art_animation(minigames/tangram/shapes.svg minigames/tangram/shapes FRAMES 5 COLUMNS 3)
# The alchemy and bomb minigames (scripts/minigames/alchemy.lua and
# bomb.lua); the bomb case is the compact locations' station (below).
nb_art_picture(minigames/alchemy/back.svg minigames/alchemy/back.png)
nb_art_picture(minigames/alchemy/stand.svg minigames/alchemy/stand.png)
nb_art_picture(minigames/alchemy/standfront.svg minigames/alchemy/standfront.png)
nb_art_picture(minigames/alchemy/fireglow.svg minigames/alchemy/fireglow.png)
nb_art_animation(minigames/alchemy/gem.svg minigames/alchemy/gem FRAMES 3)
foreach(vial ruby emerald sapphire)
  nb_art_animation(minigames/alchemy/vial_${vial}.svg minigames/alchemy/vial_${vial} FRAMES 4)
endforeach()
nb_art_picture(minigames/bomb/back.svg minigames/bomb/back.png)
nb_art_picture(minigames/bomb/panel.svg minigames/bomb/panel.png)
nb_art_picture(minigames/bomb/tip.svg minigames/bomb/tip.png)
nb_art_animation(minigames/bomb/wires.svg minigames/bomb/wires FRAMES 7)
nb_art_animation(minigames/bomb/led.svg minigames/bomb/led FRAMES 2)
# The sliding puzzle (scripts/minigames/slide.lua) and the workshop's meditation
# game (scripts/minigames/meditate.lua). The tiles are the painting cut in
# sixteen, the lower right square left out; the buttons, skip bar, note and
# veil are the sliding puzzle's and the meditation game borrows them.
nb_art_animation(minigames/slide/tiles.svg minigames/slide/tiles FRAMES 15 COLUMNS 5)
foreach(picture board scrim note)
  nb_art_picture(minigames/slide/${picture}.svg minigames/slide/${picture}.png)
endforeach()
foreach(button help exit menu)
  foreach(state "0;" "1;_down" "2;_over")
    list(GET state 0 frame)
    list(GET state 1 suffix)
    nb_art_picture(minigames/slide/button.svg minigames/slide/${button}${suffix}.png FRAME ${frame}
      STYLE ".icon { display: none }" ".icon.${button} { display: inline }")
  endforeach()
endforeach()
foreach(piece frameleft framecenter frameright fillleft fillcenter fillright)
  nb_art_picture(minigames/slide/skipbar.svg minigames/slide/bar_${piece}.png ELEMENT ${piece})
endforeach()
nb_art_animation(minigames/meditate/statues.svg minigames/meditate/statues FRAMES 4 COLUMNS 1)
nb_art_animation(minigames/meditate/gramps.svg minigames/meditate/gramps FRAMES 5 COLUMNS 3)
nb_art_animation(minigames/meditate/candles.svg minigames/meditate/candles FRAMES 4 COLUMNS 1)
foreach(picture shrine overlay)
  nb_art_picture(minigames/meditate/${picture}.svg minigames/meditate/${picture}.png)
endforeach()

# Location 2 (scripts/locations/2.lua): the harbour-master's office by day
# and the quay at dusk, whole 800x600 pages placed at 0,0; their foreground
# pieces, the office's sunbeams, the quay's lamp light and the moored boat
# cut from whole pages to their rectangles (the script places each at its
# x, y). Items: frame 0 in the scene, 1 found; inventories: 0 whole, 1 the
# holder, then a frame per part; areas: 0 the hilight, 1 active, 2 done
# (the exits the hilight alone). The wall safe and the opened safe holding
# the jade coin stand in the office's niche, the jigsaw's box on the quay.
foreach(scene office quay)
  nb_art_picture(location02/${scene}.svg location02/${scene}.png)
endforeach()
nb_art_picture(location02/office_front.svg location02/office_chair.png CROP 0 330 180 180)
nb_art_picture(location02/office_front.svg location02/office_lamp.png CROP 416 0 48 112)
nb_art_picture(location02/office_front.svg location02/office_hawser.png CROP 620 420 180 90)
nb_art_picture(location02/office_sunbeams.svg location02/office_sunbeams.png CROP 40 50 580 450)
nb_art_picture(location02/quay_front.svg location02/quay_rope.png CROP 0 400 180 100)
nb_art_picture(location02/quay_front.svg location02/quay_crates.png CROP 650 320 150 180)
nb_art_picture(location02/quay_front.svg location02/quay_net.png CROP 140 0 210 70)
nb_art_picture(location02/quay_boat.svg location02/quay_boat.png CROP 176 150 290 250)
nb_art_picture(location02/quay_lamplight.svg location02/quay_lamplight.png CROP 300 130 340 340)
foreach(item compassbowl compasscard compassglass bellrope tornpage02 bell clapper yoke)
  nb_art_animation(location02/items/${item}.svg location02/items/${item} FRAMES 2 MASK _mask)
endforeach()
# Thin strokes (the shackle, the needle): their masks grow, as the handle's.
foreach(item bellpin compassneedle)
  nb_art_animation(location02/items/${item}.svg location02/items/${item} FRAMES 2 MASK _mask
                   MASKGROW ${kThinObjectMaskGrow})
endforeach()
nb_art_animation(location02/inventory/compass.svg location02/inventory/compass FRAMES 6 MASK _mask COLUMNS 3)
nb_art_animation(location02/inventory/bell.svg location02/inventory/bell FRAMES 7 MASK _mask COLUMNS 4)
foreach(area binnacle bellpost)
  nb_art_animation(location02/areas/${area}.svg location02/areas/${area} FRAMES 3 MASK _mask)
endforeach()
foreach(door officedoor quaydoor)
  nb_art_animation(location02/areas/${door}.svg location02/areas/${door} FRAMES 1 MASK _mask)
endforeach()
nb_art_animation(minigames/safe/area.svg location02/areas/safe FRAMES 3 MASK _mask)
nb_art_animation(minigames/jadecoin/opened.svg location02/areas/safeopened FRAMES 3 MASK _mask)
nb_art_animation(location02/areas/jigsawbox.svg location02/areas/jigsawbox FRAMES 3 MASK _mask)
# The journal's torn page of location 2: the same tears over its own page.
nb_art_picture(minigames/journal/page02.svg minigames/journal/page02.png)
nb_art_animation(minigames/journal/torn01.svg minigames/journal/torn02 FRAMES 6 COLUMNS 3
  STYLE ".page{display:none}" ".page.p02{display:inline}")
# Location 3: the apothecary's cellar by furnace light and his herb garden
# in the rain (scripts/locations/3.lua). Whole 800x600 scenes at 0,0; the
# foreground pieces, the furnace's blaze and the rain cut from whole pages
# to their rectangles (the script places each at its x, y).
foreach(scene cellar garden)
  nb_art_picture(location03/${scene}.svg location03/${scene}.png)
endforeach()
nb_art_picture(location03/cellar_front.svg location03/cellar_herbs.png CROP 262 50 96 130)
nb_art_picture(location03/cellar_front.svg location03/cellar_bottle.png CROP 526 136 36 84)
nb_art_picture(location03/cellar_front.svg location03/cellar_crate.png CROP 212 444 116 60)
nb_art_picture(location03/cellar_glow.svg location03/cellar_glow.png CROP 0 100 480 390)
nb_art_picture(location03/garden_front.svg location03/garden_branch.png CROP 0 16 264 220)
nb_art_picture(location03/garden_front.svg location03/garden_leaves.png CROP 244 384 164 116)
nb_art_picture(location03/garden_front.svg location03/garden_can.png CROP 604 404 146 96)
nb_art_picture(location03/garden_rain.svg location03/garden_rain.png CROP 0 0 800 550)
# Hidden objects (0 in the scene, 1 found), the two objects to assemble
# (0 whole, 1 the holder, 2-6 the parts) and the areas (0 the hilight, 1
# the active look, 2 the completed one; the exits the hilight alone).
foreach(item paddle leathers nozzle twine rosemary hingepin sage lavender rue)
  nb_art_animation(location03/items/${item}.svg location03/items/${item} FRAMES 2 MASK _mask)
endforeach()
# The strap is a thin band: its mask grows, as the handle's.
nb_art_animation(location03/items/strap.svg location03/items/strap FRAMES 2 MASK _mask
                 MASKGROW ${kThinObjectMaskGrow})
foreach(inventory bellows herbs)
  nb_art_animation(location03/inventory/${inventory}.svg location03/inventory/${inventory} FRAMES 7 MASK _mask COLUMNS 4)
endforeach()
foreach(area furnace alembic mosaic)
  nb_art_animation(location03/areas/${area}.svg location03/areas/${area} FRAMES 3 MASK _mask)
endforeach()
foreach(area cellardoor gardenhatch)
  nb_art_animation(location03/areas/${area}.svg location03/areas/${area} FRAMES 1 MASK _mask)
endforeach()
# The near raindrops' picture (assets/fx/rain.lua).
nb_art_picture(location03/raindrop.svg location03/raindrop.png)
# Location 3's torn journal page, a sepia sketch of the herb garden, and its
# six torn pieces (scripts/minigames/journal.lua takes them as page "03").
nb_art_picture(location03/journalpage.svg minigames/journal/page03.png)
nb_art_animation(location03/journaltorn.svg minigames/journal/torn03 FRAMES 6 COLUMNS 3)
# The story panels (scripts/illustrated_panels/1.lua .. 3.lua). Each cell is
# one 360x260 page: its grey picture is the whole page through the page's
# own grey filter, its colour picture the page without the moving layer
# (class "mover"), which is drawn from an SVG of its own and moved by the
# cell. The speech bubble (tail left or right) and the menu button in its
# three states (normal, pressed, hovered).
foreach(cell p1_storm p1_dark p1_keeper p1_map p2_crystal p2_ship p2_tower p3_lamp p3_beam p3_harbour)
  nb_art_picture(panels/${cell}.svg panels/${cell}_grey.png STYLE "#art { filter: url(#grey) }")
  nb_art_picture(panels/${cell}.svg panels/${cell}.png STYLE ".mover { display: none }")
endforeach()
foreach(mover clouds lantern compass sparkle boat fog beam gulls bubble bubble_right)
  nb_art_picture(panels/${mover}.svg panels/${mover}.png)
endforeach()
nb_art_picture(panels/menu.svg panels/menu.png FRAME 0)
nb_art_picture(panels/menu.svg panels/menu_down.png FRAME 1)
nb_art_picture(panels/menu.svg panels/menu_over.png FRAME 2)
# The main road: the splash's branding card (first in name order at the top
# of the staged assets, where the splash looks for it), the developer's mark
# on transparency that flies together pixel by pixel, and the candlelight
# that fades in behind it.
nb_art_picture(splash/branding.svg screenbranding.png)
nb_art_picture(splash/logo.svg images/splash/logo.png)
nb_art_picture(splash/glow.svg images/splash/glow.png)
# The compact locations 4 to 9 (scripts/locations/4.lua .. 9.lua through
# scripts/compact.lua): one room, compact/room.svg, recoloured for each place
# by the classes of its stops and fills and showing that place's own things
# (p04 .. p09). Each place: "class colour" pairs (hex, no "#"), a stop's colour, or the
# fill of "orb" (the sun or moon in the window) and "glowcore" (the lamp).
set(nb_compact_04 wall0 4a5a6a wall1 1e2630 floor0 5a5048 floor1 201a16 sky0 1a2a5a sky1 e08050 orb fff2c8
  beam f0f4ff glow fff0c0 glowcore fff8e0 wood0 7a6a5a wood1 2a2420 dusk 060a14)
set(nb_compact_05 wall0 5a5a48 wall1 2a2a20 floor0 5a4a34 floor1 1e160e sky0 9ab0b8 sky1 d8d8c8 orb ffffff
  beam e8f0e0 glow ffd890 glowcore fff0c0 wood0 7a5a3a wood1 2e2014 dusk 0a0c08)
set(nb_compact_06 wall0 8a6a44 wall1 3a2814 floor0 a07a48 floor1 3a2410 sky0 f0c070 sky1 f8e0a0 orb fff8d0
  beam fff0c0 glow ffb050 glowcore ffe0a0 wood0 a06a34 wood1 40240e dusk 1a0c04)
set(nb_compact_07 wall0 4a3a5a wall1 1a1424 floor0 4a3a3a floor1 140e10 sky0 10102a sky1 3a2a5a orb e8e8ff
  beam c8b0ff glow ffc060 glowcore ffe0a0 wood0 6a3a2a wood1 241008 dusk 08040c)
set(nb_compact_08 wall0 6a8a6a wall1 2a3a2a floor0 6a6050 floor1 2a241c sky0 a0d0f0 sky1 f0f8e0 orb ffffe0
  beam f0ffe0 glow f0ffd0 glowcore ffffff wood0 8a7a5a wood1 3a3020 dusk 061006)
set(nb_compact_09 wall0 2a3050 wall1 0e1020 floor0 3a3440 floor1 100c14 sky0 040818 sky1 1a2a5a orb d0e0ff
  beam a0b8ff glow ffd890 glowcore fff0c0 wood0 5a4a6a wood1 1a1424 dusk 020208)
foreach(place 04 05 06 07 08 09)
  set(rules ".p${place} { display: inline }")
  set(pairs ${nb_compact_${place}})
  while(pairs)
    list(POP_FRONT pairs class colour)
    if(class MATCHES "^(orb|glowcore)$")
      list(APPEND rules ".${class} { fill: #${colour} }")
    else()
      list(APPEND rules ".${class} { stop-color: #${colour} }")
    endif()
  endwhile()
  nb_art_picture(compact/room.svg location${place}/room.png ELEMENT room STYLE ${rules})
  # The torn journal page of locations 4 to 7 (the journal's puzzle ends
  # those): its six pieces, and the whole page (frame 6, drawn large).
  if(place LESS_EQUAL 7)
    nb_art_animation(compact/room.svg minigames/journal/torn${place} FRAMES 6 COLUMNS 3 STYLE ${rules})
    nb_art_picture(compact/room.svg minigames/journal/page${place}.png FRAME 6 CROP 0 0 200 258 SIZE 300 265
      STYLE ${rules})
  endif()
endforeach()
# Each place's six hidden things (frame 0 in the scene, 1 found; in the
# order of the place's list, compact/things.svg) and the tray they are
# gathered in (0 whole, 1 empty, 2 to 7 a thing each); the piece of the
# lamp's heart each place gives (0 in the scene, 1 found) and its holder in
# the bar (0 whole, 1 the holder, 2 in place).
set(nb_compact_things_04 oilcan scissors windingkey spectacles matchbox cloth)
set(nb_compact_things_05 hook float tarbrush rowlock netneedle bailer)
set(nb_compact_things_06 scoop wheat peg sieve spindle mousetrap)
set(nb_compact_things_07 candle handbell beads psalter snuffer keyring)
set(nb_compact_things_08 trowel seeds shears snail rose label)
set(nb_compact_things_09 dividers hourglass inkpot loupe scroll astrolabe)
# The things drawn in thin strokes (a hook, a wire, a string of beads):
# their masks grow, as the handle's.
set(nb_compact_thin 04scissors 05hook 05rowlock 06wheat 06spindle 07beads 07keyring 07snuffer 08shears 09dividers)
foreach(place 04 05 06 07 08 09)
  set(nb_compact_thing 0)
  foreach(thing IN LISTS nb_compact_things_${place})
    math(EXPR nb_compact_thing "${nb_compact_thing} + 1")
    set(nb_compact_grow)
    if("${place}${thing}" IN_LIST nb_compact_thin)
      set(nb_compact_grow MASKGROW ${kThinObjectMaskGrow})
    endif()
    nb_art_animation(compact/things.svg compact/items/${place}${thing} FRAMES 2 MASK _mask ${nb_compact_grow}
      STYLE ".p${place}.k${nb_compact_thing} { display: inline }")
  endforeach()
  nb_art_animation(compact/things.svg compact/inventory/tray${place} FRAMES 8 MASK _mask COLUMNS 4
    STYLE ".tray { display: inline }" ".t${place} { display: inline }")
endforeach()
nb_art_animation(compact/things.svg compact/items/heartpiece FRAMES 2 MASK _mask STYLE ".heart { display: inline }")
nb_art_animation(compact/things.svg compact/inventory/heartpiece FRAMES 3 MASK _mask COLUMNS 3
  STYLE ".heartslot { display: inline }")
# What stands in front of each place's things, and what shows once its last
# puzzle is done, cut from compact/front.svg to their rectangles (x y width
# height; the place's script places each at its x, y): "place name x y w h".
set(nb_compact_pieces
  04 rope 160 400 190 90  04 curtain 496 54 80 280  04 lensflash 0 166 220 220
  05 net 0 50 210 290  05 pot 670 380 130 110  05 lamps 576 204 172 56
  06 sacks 330 390 170 100  06 hoist 0 18 262 192  06 millstone 76 256 148 148  06 charmglow 650 248 140 140
  07 pew 0 370 320 120  07 drape 212 194 70 110
  08 fern 165 355 270 135  08 leaves 650 0 150 150
  09 books 28 410 124 80  09 globe 430 350 100 138)
set(nb_compact_lit lensflash lamps millstone charmglow)
set(pieces ${nb_compact_pieces})
while(pieces)
  list(POP_FRONT pieces place name x y w h)
  if(name IN_LIST nb_compact_lit)
    set(class l${place})
  else()
    set(class p${place})
  endif()
  nb_art_picture(compact/front.svg location${place}/${name}.png CROP ${x} ${y} ${w} ${h}
    STYLE ".${class} { display: inline }")
endwhile()
# The last piece of the heart, as the lacquered casket of location 9 gives
# it (scripts/minigames/jadecoin.lua): its gleam over four frames.
nb_art_animation(compact/heart.svg minigames/jadecoin/heart FRAMES 4 COLUMNS 4)
# Where their minigames start (0 hilight, 1 waiting, 2 done): the bomb case,
# the water circuit, the meditating figure and the jade coin's casket (the
# gear box, jar, tangram, chest and tile table bring their own stations).
nb_art_animation(compact/areas/bombcase.svg compact/areas/bombcase FRAMES 3 MASK _mask)
nb_art_animation(compact/areas/circuitbox.svg compact/areas/circuitbox FRAMES 3 MASK _mask)
nb_art_animation(minigames/meditate/area.svg compact/areas/meditatefigure FRAMES 3 MASK _mask)
nb_art_animation(compact/areas/casket.svg compact/areas/casket FRAMES 3 MASK _mask)
