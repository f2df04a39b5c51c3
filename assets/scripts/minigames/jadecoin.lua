-- The jade coin the safe held: it rises out of the open safe, turns in
-- the lamplight among green sparks, and the keeper says what it is. There
-- is nothing to do but watch; it goes once the keeper has spoken.
local cream = { 1, 0.9, 0.7, 1 }
local sans = "fonts/sans.mvec"

MakeDialog{
  MinigameJadeCoin{ name = "jadecoin", x = 0, y = 0, w = 800, h = 490,
    scrim = "minigames/jadecoin/scrim.png",
    modifiers = { scrimfadetime = 500, scrimfademax = 0.7, windowfadetime = 400 },
    dialogcomplete = "complete",
    hintpenalty = { timepenalty = 0, timefloat = 0, font = { sans, 22, cream }, text = "", w = 10, h = 10 },
    finale = { particlelength = 0 },
    skipbar = { timetofillmin = 0 },
    particlescript = "assets/fx/jadecoin.lua",
    -- From the open safe in the workshop's corner to the middle of the room.
    positionstartx = 730, positionstarty = 290, positionendx = 400, positionendy = 220,
    timeintro = 1400, timevisible = 1800, timeoutro = 700, timerotationcoin = 1100, timebobcoin = 900,
    maxscalecoin = 1.6, rotationcoin = 0.035, bobcoinx = 0, bobcoiny = 7,
    bitmap = { image = "minigames/jadecoin/coin", framespeed = 160, animation = "wrap" },
    soundhovercoin = { sounds = { "coinhover" }, loop = true, delay = 0 },
  },
}

dialogs = {
  jadecoincomplete = { image = "keeper", text = "dlg_jadecoin", sound = "dlg_jadecoin" },
}
