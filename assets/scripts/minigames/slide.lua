-- The sliding puzzle of the tiled picture on the apothecary's potting
-- shed: a painting of a mountain temple at dawn
-- cut into sixteen tiles, fifteen in a wooden tray and the lower right
-- square left empty. A click on a tile beside the gap slides it in; the
-- painting whole (as the small copy beside the tray shows it) ends the
-- puzzle. The play screen runs this file with itself as parent when
-- location 3 loads, and starts the minigame when the tiled picture in
-- the herb garden is clicked.
--
-- The tray's recess lies at x 190..550, y 60..420 (the board picture's
-- point 240, 270 sits at the screen's 400, 300); its cells are 90 pixels
-- square. The buttons sit at the lower right, the skip bar just above the
-- skip button. The buttons, bar, note and veil are shared with the
-- meditation game.

local art = "minigames/slide/"

MakeDialog{
  MinigamePuzzleSlide( WorkshopPuzzle( { name = "slide",
    windowsprite = { sprite = art .. "board.png", xcenter = 240, ycenter = 270 },
    cursordefault = "default", cursorpickup = "pickup", cursorrollover = "rollover",
    soundcomplete = "slidecomplete",
    finale = { particlescript = "assets/fx/slidefinale.lua" },

    -- The board: frame n of the tiles is the square n of the painting,
    -- row by row; the gap belongs at the lower right.
    tilefadetime = 400,
    slots = { startx = 190, starty = 60, width = 90, height = 90, image = art .. "tiles", movetime = 160 },
    solution = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0 },
    soundslide = { name = "slidemove", sounds = { "slidemove" } },
  }, "slide", "slide" ) ),
}

-- The keeper's lines at the start and the end, under the minigame's name.
dialogs = KeeperLines( "slide" )
