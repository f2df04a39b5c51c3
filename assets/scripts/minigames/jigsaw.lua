-- The harbour's picture puzzle: a painting of the lighthouse at dusk cut
-- into nine pieces (tools/art/cut-jigsaw), laid loose round a tray in which
-- each has its cell. The play screen runs this file with itself as parent
-- when a location that lists it loads (location 2), and starts the
-- minigame when the jigsaw's box on the quay is clicked.
--
-- The tray's painting (300 x 300) lies at x 250..550, y 90..390; its
-- cells are the slots slot00 .. slot08, row by row, each taking the piece
-- of its own number. The buttons rise from below the window to the lower
-- right (y 540), the skip bar just above the skip button.

local art = "minigames/jigsaw/"

local kCell, kLeft, kTop = 100, 250, 90

-- The slots: one per cell, each right with its own piece alone.
local slots = {}
for row = 0, 2 do
  for column = 0, 2 do
    local index = row * 3 + column
    slots[string.format( "slot%02d", index )] = {
      x = kLeft + kCell * column + kCell / 2, y = kTop + kCell * row + kCell / 2,
      index = { index }, sprite = { image = art .. "slot" } }
  end
end

-- Where the loose pieces lie at the start: down the two sides and along
-- the bottom. The pieces are dealt among these places anew at every
-- opening, so that where a piece lies tells nothing of where it goes.
local pieces = {}
local homes = { { 112, 120 }, { 112, 265 }, { 112, 410 }, { 688, 120 }, { 688, 265 }, { 688, 410 },
                { 290, 470 }, { 400, 470 }, { 510, 470 } }

-- The deal. Scripts here have no maths library: a small xorshift generator
-- (the bit operators work on unsigned 32-bit values) seeded from the
-- clock, and a shuffle into one single cycle, so that no piece ever lies
-- on the place that the reading order would give it.
local seed = ( GetTimer and GetTimer() or 0 ) ^ 2654435769
if seed == 0 then
  seed = 2463534242
end
local function Draw( count )
  seed = seed ^ ( seed << 13 )
  seed = seed ^ ( seed >> 17 )
  seed = seed ^ ( seed << 5 )
  return seed - ( ( seed / count ) | 0 ) * count
end
local order = {}
for place = 1, table.getn( homes ) do
  order[place] = place
end
for last = table.getn( order ), 2, -1 do
  local other = Draw( last - 1 ) + 1
  order[last], order[other] = order[other], order[last]
end
for index = 0, 8 do
  local home = homes[order[index + 1]]
  pieces[index + 1] = { index = index, x = home[1], y = home[2] }
end

MakeDialog{
  MinigameJigsaw( WorkshopPuzzle( { name = "jigsaw",
    windowsprite = { sprite = art .. "board.png", xcenter = 198, ycenter = 258 },
    cursordefault = "default", cursorpickup = "pickup", cursorrollover = "rollover",
    soundcomplete = "jigsawcomplete",
    finale = { particlescript = "assets/fx/jigsawfinale.lua" },

    timetoholdpiece = 250, skippiecedelay = 150, returnpiecesonmiss = false,
    pieceinfo = { image = art .. "cutouts", movetime = 200, timehilight = 350, maxalphahilight = 0.35,
                  minalphahilight = 0.1, indexpreoffset = 9 },
    slotinfo = { validdistance = 45, pieceholdtimefade = 200 },
    pieces = pieces,
    slots = slots,
    -- The whole screen above the buttons is the table.
    playfield = { { x = 0, y = 0, w = 800, h = 530 } },
    soundpickup = { name = "jigsawpickup", sounds = { "jigsawpickup" } },
    sounddrop = { name = "jigsawdrop", sounds = { "jigsawdrop" } },
    soundplace = { name = "jigsawplace", sounds = { "jigsawplace" } },
  }, "jigsaw" ) ),
}

-- The keeper's lines at the start and the end, under the minigame's name.
dialogs = KeeperLines( "jigsaw" )
