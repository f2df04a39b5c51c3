-- Location 5, the boat shed: an upturned hull and the oars, a net hung on
-- the wall and a lobster pot, grey daylight off the water. The
-- boat-mender's things lie about; the water circuit on the bench pumps the
-- slipway dry, and its lamps light over the bench once it runs. Built by
-- scripts/compact.lua, which says how a compact location plays.
dofile( "scripts/compact.lua" )

CompactLocation{
  number = 5,
  things = { { "hook", 62, 206 }, { "float", 150, 250 }, { "tarbrush", 372, 446 },
             { "rowlock", 612, 462 }, { "netneedle", 236, 232 }, { "bailer", 742, 462 } },
  front = { { "net", 0, 50 }, { "pot", 670, 380 } },
  lit = { { "lamps", 576, 204, { fade = { beginopacity = 1, endopacity = 0.7, duration = 600,
                                          smoothing = "introoutro", oscillate = true, loop = true } } } },
  stations = { { name = "circuit", image = "compact/areas/circuitbox", x = 660, y = 330 } },
  heart = { 560, 360 },
  page = { 480, 470 },
}
