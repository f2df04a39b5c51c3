-- The spyglass at the workshop's window: the bay at dusk under the dark of
-- the eyepiece. The keeper names four things to look for, one after the
-- other; each shows only when its turn has come, and a click on it marks
-- it. After the second the keeper speaks again. The play screen runs this
-- file with itself as parent when location 1 loads.
--
-- The bay (800 x 475) fills the screen above the buttons, dimmed round the
-- eyepiece as much as the eyepiece's own picture dims what lies outside its
-- glass: the clear view is the picture's whole 220 square, so the round
-- glass and its brass ring show whole, and the eyepiece stays over the bay.

MakeDialog{
  MinigameSpyglass( WorkshopPuzzle( { name = "spyglass",
    windowsprite = { sprite = "minigames/spyglass/harbour.png", xcenter = 400, ycenter = 300 },
    viewfinder = { image = "minigames/spyglass/viewfinder", alpha = 0.6, w = 220, h = 220 },
    maxy = 475,
    sightings = {
      { image = "minigames/spyglass/ship.png", x = 640, y = 318 },
      { image = "minigames/spyglass/gull.png", x = 300, y = 118 },
      { image = "minigames/spyglass/lantern.png", x = 416, y = 290 },
      { image = "minigames/spyglass/kite.png", x = 120, y = 150 },
    },
    dialogsonfound = { 2 },
    soundshutter = { name = "shutter", sounds = { "shutter" } },
  }, { help = "mg_spyglass_help" } ) ),
}

-- The keeper's lines: at the start, after the second find (the window's
-- name, "_dialog_found" and the count) and at the end.
dialogs = KeeperLines( "spyglass", {
  spyglass_dialog_found2 = { image = "keeper", text = "dlg_spyglassfound2", sound = "dlg_spyglassfound2" },
} )
