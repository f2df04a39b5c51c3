-- Asks a new player's name. The OK button shows once a name is typed; it
-- closes the dialog and hands the name back to DoModal.
MakeDialog{
  Window{ name = "newplayer", x = kCenter, y = kCenter, w = 420, h = 280,
    Bitmap{ name = "panel", image = "images/ui/panel.png", alpha = true },
    Text{ name = "heading", x = 0, y = 16, w = 420, h = 34, flags = kHAlignCenter,
      font = { "fonts/serif.mvec", 26, { 1, 0.84, 0.45, 1 } }, label = "#Welcome" },
    Text{ name = "namelabel", x = 40, y = 100, w = 340, h = 22,
      font = { "fonts/sans.mvec", 18, { 0.91, 0.86, 0.75, 1 } }, label = "#Who is playing?" },
    Bitmap{ name = "field", image = "images/ui/field.png", x = 40, y = 130, alpha = true },
    TextEdit{ name = "playername", x = 48, y = 134, w = 204, h = 22, length = 17, utf8 = true,
      font = { "fonts/sans.mvec", 18, { 1, 1, 1, 1 } }, label = "", enablewindow = "ok" },
    MenuButton( "ok", kCenter, 210, "OK",
      { close = true, command = function() ModalReturn( GetLabel( "playername" ) ) end } ),
  },
}
EnableWindow( "ok", false )
SetFocus( "playername" )
