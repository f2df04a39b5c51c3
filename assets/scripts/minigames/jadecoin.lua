-- The jade coin the safe held: it rises out of the opened safe, turns in
-- the light among green glints (assets/fx/jadecoin.lua), and the keeper
-- says what it is. There is nothing to do but watch; the coin goes once
-- the keeper has spoken. The play screen runs this file with itself as
-- parent when a location that lists it loads. In location 9 the lacquered
-- casket gives the last piece of the lamp's heart the same way.

local serif = "fonts/serif.mvec"
-- Where the opened safe stands, by location (the harbour office's wall
-- safe in location 2); the coin rises from there.
local safes = { [2] = { 604, 267 } }
local safe = safes[GetCurrentLocation( false )] or { 730, 290 }
-- What rises, and the keeper's line about it.
local treasure = { image = "minigames/jadecoin/coin", line = "dlg_jadecoin" }
if GetCurrentLocation( false ) == 9 then
  treasure = { image = "minigames/jadecoin/heart", line = "dlg_lastpiece" }
end

MakeDialog{
  MinigameJadeCoin{ name = "jadecoin", x = 0, y = 0, w = 800, h = 600,
    scrim = "minigames/jigsaw/scrim.png",
    modifiers = { scrimfadetime = 500, scrimfademax = 0.7, windowfadetime = 400 },
    dialogcomplete = "complete",
    -- Neither a skip nor a finale comes: the base's tables, empty.
    hintpenalty = { timepenalty = 0, timefloat = 0, font = { serif, 22, { 1, 0.86, 0.5, 1 } }, w = 10, h = 10 },
    finale = {},
    skipbar = {},
    particlescript = "assets/fx/jadecoin.lua",
    -- From the opened safe to the middle of the room.
    positionstartx = safe[1], positionstarty = safe[2], positionendx = 400, positionendy = 230,
    timeintro = 1400, timevisible = 1800, timeoutro = 700, timerotationcoin = 1100, timebobcoin = 900,
    maxscalecoin = 1.6, rotationcoin = 0.035, bobcoinx = 0, bobcoiny = 7,
    bitmap = { image = treasure.image, framespeed = 160, animation = "wrap" },
    soundhovercoin = { name = "coinhover", sounds = { "coinhover" }, loop = true },
  },
}

-- The keeper's line while it hangs in the air.
dialogs = {
  jadecoincomplete = { image = "keeper", text = treasure.line, sound = treasure.line },
}
