-- The demo's main flow: one screen built from a description table, shown
-- until the player closes the window.
return function()
  PushModal( "title" )
  MakeDialog{
    Window{ name = "backdrop", x = 0, y = 0, w = 800, h = 600,
      Bitmap{ name = "picture", image = "images/title.png", x = kCenter, y = kCenter, scale = 2 },
      -- The title's caption: the game's name in the serif face with an
      -- outline, and a smaller centred line under it.
      Text{ name = "caption", x = 0, y = 24, w = 800, h = 72, flags = kHAlignCenter,
        font = { "fonts/serif.mvec", 34, { 1, 0.84, 0.45, 1 } },
        label = "#<outline color='#a0400c' size='2'>Emberwick</outline><br>"
             .. "<font face='fonts/sans.mvec' size='18' color='#e8dcc0'>a hidden-object adventure</font>" },
    },
  }
  while true do
    WaitForMessage()
  end
end
