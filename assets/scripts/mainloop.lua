-- The demo's main flow: one screen built from a description table, shown
-- until the player closes the window. While the window is in the background
-- a "Paused" sign lies over it.
local kAppBackground = kUserMessageBase + 1
local kAppForeground = kUserMessageBase + 2

local function ShowPaused()
  PushModal( "paused" )
  MakeDialog{
    Window{ name = "pausedsign", x = 0, y = 0, w = 800, h = 600,
      Bitmap{ name = "pausedimage", image = "images/paused.png", x = kCenter, y = kCenter },
    },
  }
end

-- The game draws its own pointer, with a shadow, while the system's is hidden.
local function AddPointer()
  if AddOverlayCursor then
    AddOverlayCursor{ name = "default", image = "images/cursor_arrow",
      shadow = "images/cursor_shadow", shadowxoffset = 3, shadowyoffset = 3 }
  end
end

return function()
  AddPointer()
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
  local paused = false
  while true do
    local m = WaitForMessage()
    if m and m.type == kAppBackground and not paused then
      paused = true
      ShowPaused()
    elseif m and m.type == kAppForeground and paused then
      paused = false
      PopModal( "paused" )
    end
  end
end
