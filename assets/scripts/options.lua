-- The options dialog: the sound volume and the player's name. Done closes
-- it and hands the name typed back to DoModal.
local kLabelFont = { "fonts/sans.mvec", 18, { 0.91, 0.86, 0.75, 1 } }

MakeDialog{
  Window{ name = "options", x = kCenter, y = kCenter, w = 420, h = 280,
    Bitmap{ name = "panel", image = "images/ui/panel.png", alpha = true },
    Text{ name = "heading", x = 0, y = 16, w = 420, h = 34, flags = kHAlignCenter,
      font = { "fonts/serif.mvec", 26, { 1, 0.84, 0.45, 1 } }, label = "#Options" },
    Text{ name = "volumelabel", x = 40, y = 64, w = 340, h = 22, font = kLabelFont, label = "#Volume" },
    Slider{ name = "volume", x = 40, y = 92, w = 340, h = 24, value = 0.8,
      railtop = "images/ui/rail_top.png", railmid = "images/ui/rail_mid.png", railbot = "images/ui/rail_bot.png",
      sliderimage = "images/ui/knob.png", sliderrollimage = "images/ui/knob_over.png",
      -- The game's own slider type reads these.
      railmiddle = "images/ui/rail_mid.png", railbottom = "images/ui/rail_bot.png",
      graphics = { "images/ui/knob.png", "images/ui/knob.png", "images/ui/knob_over.png" } },
    Text{ name = "namelabel", x = 40, y = 132, w = 340, h = 22, font = kLabelFont, label = "#Your name" },
    Bitmap{ name = "field", image = "images/ui/field.png", x = 40, y = 160, alpha = true },
    TextEdit{ name = "playername", x = 48, y = 164, w = 204, h = 22, length = 17, utf8 = true,
      font = { "fonts/sans.mvec", 18, { 1, 1, 1, 1 } }, label = "" },
    MenuButton( "done", kCenter, 220, "Done",
      { close = true, default = true, command = function() ModalReturn( GetLabel( "playername" ) ) end } ),
  },
}
SetFocus( "playername" )
