-- Location 8, the greenhouse: glass panes, vines, a potted palm and fern
-- leaves in a fresh green morning. The gardener's things lie among the
-- pots and leaves; the tile table is set in order. No piece of the lamp's
-- heart lies here: the road's pieces are four from places 4 to 7 and the
-- last from place 9, five in all, as the story panels tell. Built by
-- scripts/compact.lua, which says how a compact location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 8,
  things = { { "trowel", 262, 462 }, { "seeds", 462, 294 }, { "shears", 730, 460 },
             { "snail", 176, 432 }, { "rose", 60, 180 }, { "label", 126, 424 } },
  front = { { "fern", 165, 355 }, { "leaves", 650, 0 } },
  stations = { { name = "tiles", image = "minigames/tiles/station", x = 660, y = 325 } },
}
