-- The workshop's meditation game: four stone statues stand on the altar
-- step of a small shrine, each holding a disc with an image (a lotus, the
-- moon, the sun, a koi). An old sage floats in before the moon window and
-- shows, in his thought, the image he wishes for; a click on the statue
-- holding it grants the wish, and he sways, fades and comes back with
-- another, never the same twice. Four wishes granted, all he has, end the game. The
-- play screen runs this file with itself as parent when a location that
-- lists it loads (the observatory, location 9), and starts the minigame
-- when the figure is clicked.
--
-- The shrine picture covers x 50..750, y 50..490 (its point 350, 250 at
-- the screen's 400, 300). The statues' page (600 x 220) is centred at 400,
-- 370, statue k at x 175 + 150 k; the sage's page (300 x 200) at 400, 165;
-- the candles' (700 x 90) at 400, 455, along the altar step; the overlay,
-- the carved lintel, has its top-left corner at 50, 50. The buttons, bar,
-- note and veil are the sliding puzzle's.

local art = "minigames/meditate/"

MakeDialog{
  MinigameMeditate( WorkshopPuzzle( { name = "meditate",
    windowsprite = { sprite = art .. "shrine.png", xcenter = 350, ycenter = 250 },
    cursordefault = "default", cursorpickup = "pickup", cursorrollover = "rollover",
    soundcomplete = "meditatecomplete",
    finale = { particlescript = "assets/fx/meditatefinale.lua", particlelength = 2400 },

    maximages = 4,
    numofguesses = 4,
    buddha = { image = art .. "statues", x = 400, y = 370, hilighttime = 450 },
    gramps = { image = art .. "gramps", x = 400, y = 165, fadetime = 700, wiggletime = 600, wigglecount = 1,
               wiggledistance = 6, floatdistance = 10, floattime = 1600 },
    candles = { image = art .. "candles", x = 400, y = 455, framespeed = 110, animation = "random" },
    overlay = { image = art .. "overlay.png", x = 50, y = 50 },
    soundfloat = { name = "meditatefloat", sounds = { "meditatefloat" } },
  }, "meditate", "slide" ) ),
}

-- The keeper's lines at the start and the end, under the minigame's name.
dialogs = KeeperLines( "meditate" )
