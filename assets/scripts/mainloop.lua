-- The demo's main flow: one screen built from a description table, shown
-- until the player closes the window.
return function()
  PushModal( "title" )
  MakeDialog{
    Window{ name = "backdrop", x = 0, y = 0, w = 800, h = 600,
      Bitmap{ name = "picture", image = "images/title.png", x = kCenter, y = kCenter, scale = 2 },
    },
  }
  while true do
    WaitForMessage()
  end
end
