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
      -- The sound level, 0 to 99 on the thumb; click and tick as it moves.
      Text{ name = "soundlabel", x = 200, y = 530, w = 400, h = 24, flags = kHAlignCenter,
        font = { "fonts/sans.mvec", 16, { 0.91, 0.86, 0.75, 1 } }, label = "Sound" },
      Slider{ name = "soundlevel", x = 250, y = 560, w = 300, h = 24, xoffset = 18,
        railtop = "images/slider/railtop.png", railmiddle = "images/slider/railmiddle.png",
        railbottom = "images/slider/railbottom.png",
        graphics = { "images/slider/thumb.png", "images/slider/thumbdown.png", "images/slider/thumbover.png" },
        showvalue = true, flags = 5, font = { "fonts/sans-bold.mvec", 13, { 0.24, 0.12, 0.04, 1 } },
        soundclick = "click", soundtick = "tick" },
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
