-- The apothecary's alchemy: three gems in the niche of an alchemist's rack,
-- three vials (ruby, emerald and sapphire) on its shelf. Each gem wants
-- its own colours, in any order; the gems are served left to right. A
-- wanted colour makes the gem pulse, its last one completes it; any other
-- (or one it already has) wipes what it had. The play screen runs this
-- file with itself as parent when location 3 loads, and starts the
-- minigame when the herbs are put into the still in the cellar.
--
-- The niche's picture (640 x 460) lies at x 80..720, y 50..510; the gems
-- at y 145, the rack from y 330, the vials' middles at y 300. The buttons
-- and the skip bar are the jigsaw's, at the lower right.

local art = "minigames/alchemy/"

-- A vial: its letter, its place and the way it tilts (toward the middle),
-- and its splash where its drop lands behind the rack.
local kDropOffset, kLift, kDrop = 34, -40, 80
local function Vial( colour, letter, x, turn )
  return { image = art .. "vial_" .. colour, index = letter, x = x, y = 300, turndirection = turn,
           particle = { script = "assets/fx/alchemysplash.lua",
                        data = { dLocus = { x + kDropOffset * turn, 300 + kLift + kDrop } } } }
end

MakeDialog{
  MinigameAlchemy( WorkshopPuzzle( { name = "alchemy",
    windowsprite = { sprite = art .. "back.png", xcenter = 320, ycenter = 250 },
    cursordefault = "default", cursorpickup = "pickup", cursorrollover = "rollover",
    soundcomplete = "jigsawcomplete",
    finale = { particlescript = "assets/fx/jigsawfinale.lua" },

    stand = { image = art .. "stand.png", x = 140, y = 330 },
    standfront = { image = art .. "standfront.png", x = 140, y = 362 },
    fireglow = { image = art .. "fireglow.png", x = 290, y = 372, glowtime = 900 },
    -- The vials, their drops and splashes stay inside the niche.
    cliprect = { x = 90, y = 60, w = 620, h = 344 },
    -- The gem being served is a clear crystal (of no vial's colour) in a
    -- glowing setting; a wanted colour makes it throb gold, quickly, and a
    -- whole gem burns gold steadily.
    gems = {
      info = { timeactivate = 500, timepulse = 300,
               soundpulse = { name = "alchemypulse", sounds = { "tick" } } },
      gem1 = { image = art .. "gem", needed = "rs", x = 320, y = 145 },
      gem2 = { image = art .. "gem", needed = "e", x = 400, y = 145 },
      gem3 = { image = art .. "gem", needed = "res", x = 480, y = 145 },
    },
    vials = {
      info = { timeviallift = 300, timevialrotate = 250, timedroprotate = 300, timedropmove = 350,
               timerolloveralpha = 350, timerollovermove = 150,
               distanceviallift = kLift, distancestopperlift = -58, distancedrop = kDrop,
               distancerollover = -6, distancedropoffset = kDropOffset, alpharollover = 0.45,
               rotatevial = 0.09, rotatedrop = 0.12 },
      vial1 = Vial( "ruby", "r", 250, 1 ),
      vial2 = Vial( "emerald", "e", 400, -1 ),
      vial3 = Vial( "sapphire", "s", 550, -1 ),
    },
    sounds = {
      soundbottle = { name = "alchemybottle", sounds = { "alchemybottle" } },
      soundfire = { name = "alchemyfire", sounds = { "alchemyfire" }, loop = true },
      sounddrop = { name = "alchemydrop", sounds = { "alchemydrop" } },
    },
  }, "alchemy" ) ),
}

dialogs = KeeperLines( "alchemy" )
