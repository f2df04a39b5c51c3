-- The clockwork case of the lighthouse gallery (location 4): seven wires
-- hang from an iron panel, each plugged into a socket not its own, while
-- the case ticks. Pick a wire, then another: the two change sockets. A
-- wire's lamp lights green in its home socket (its stripes count the
-- sockets from the left); with all seven home the case falls silent. The
-- play screen runs this file with itself as parent when a location that
-- lists it loads, and starts the minigame when the tray is set on the case.
--
-- The case's picture (640 x 460) lies at x 80..720, y 50..510; the panel
-- at y 90..220, the sockets along its lower edge at x 220 .. 580, 60 apart; the
-- wires' middles at y 310. The buttons and skip bar are the jigsaw's.

local art = "minigames/bomb/"

-- The wires in their home order; the minigame deals the sockets out.
local wires = {
  info = { image = art .. "wires", led = art .. "led", tip = art .. "tip.png",
           timerollovermove = 150, timerolloveralpha = 400, timelift = 250, timetravel = 450,
           distancerollover = -8, distancelift = -50, alpharollover = 0.5,
           ledxoffset = 0, ledyoffset = -60, tipxoffset = -12, tipyoffset = -118 },
}
for index = 0, 6 do
  wires["wire" .. (index + 1)] = { index = index, x = 220 + 60 * index, y = 310 }
end

MakeDialog{
  MinigameBomb( WorkshopPuzzle( { name = "bomb",
    windowsprite = { sprite = art .. "back.png", xcenter = 320, ycenter = 250 },
    cursordefault = "default", cursorpickup = "pickup", cursorrollover = "rollover",
    soundcomplete = "jigsawcomplete",
    finale = { particlescript = "assets/fx/jigsawfinale.lua" },

    overlay = { image = art .. "panel.png", x = 130, y = 90 },
    wires = wires,
    -- Wires and panel stay inside the case.
    cliprect = { 90, 60, 620, 440 },
    skipdelay = 250,
    soundcablepull = { name = "bombcablepull", sounds = { "bombcablepull" } },
    soundcablepush = { name = "bombcablepush", sounds = { "bombcablepush" } },
    soundbombbeep = { name = "bombbeep", sounds = { "bombbeep" }, loop = true, delay = 800 },
  }, "bomb" ) ),
}

dialogs = KeeperLines( "bomb" )
