-- The harbour master's wall safe (location 2's office): four drums of
-- carved jade symbols between the lock's handle and its keyhole. A click
-- turns a drum on by one symbol; the drums must read the keeper's mark (moon, fish, waves, sun). Solving it
-- opens the safe in its wall, where the jade coin waits
-- (scripts/minigames/jadecoin.lua). The play screen runs this file with
-- itself as parent when a location that lists it loads.
--
-- The door (560 x 330) lies at x 126..686, y 71..401; the drums, 64 x 96,
-- stand from (254, 192) a step of 76 apart.

MakeDialog{
  MinigameSafe( WorkshopPuzzle( { name = "safe",
    windowsprite = { sprite = "minigames/safe/door.png", xcenter = 274, ycenter = 229 },
    soundcomplete = "safeopen",
    -- The symbols from 0: moon, sun, fish, flame, waves.
    combination = { 0, 2, 4, 1 },
    startposition = { 3, 0, 1, 4 },
    keyposition = { x = 254, y = 192, xoffset = 76, yoffset = 0 },
    keysection = { numberofsymbols = 5, sprite = "minigames/safe/symbol%d", timeperframe = 45,
                   hilight = "minigames/safe/hilight.png", hilighttime = 220, hilightminalpha = 0.55,
                   hilightxoffset = 10, hilightyoffset = 10,
                   head = { image = "minigames/safe/head.png", x = -98, y = -17 },
                   tail = { image = "minigames/safe/tail.png", x = 72, y = -17 } },
    soundclick = { name = "safeclick", sounds = { "safeclick" } },
  }, { help = "mg_safe_help" } ) ),
}

-- The keeper's lines at the start and the end, under the minigame's name.
dialogs = KeeperLines( "safe" )
