-- What the three story panels' cell scripts share (read by each with
-- require in its own Lua state, scripts/illustrated_panels/1.lua .. 3.lua):
-- the cell of a page and its moving layer.

-- The speech bubbles: along the top of a cell, its tail at the left or the
-- right, or along its bottom.
kBubbleTop = { image = "panels/bubble.png", y = 5 }
kBubbleTopRight = { image = "panels/bubble_right.png", y = 5 }
kBubbleBottom = { image = "panels/bubble.png", y = 133 }

-- A cell of the page: the picture panels/NAME.png (324 x 234) at x, y,
-- shown grey (panels/NAME_grey.png) until its turn, `mover` drawn over it,
-- and the keeper's `lines` (labels of strings that are also his voices)
-- one after another in the speech bubble `bubble` (one of the above).
function StoryCell( name, x, y, mover, lines, bubble )
  local bubbles = { order = lines }
  for _, line in ipairs( lines ) do
    bubbles[line] = { bounds = { x = 23, y = bubble.y + 11, w = 278, h = 56 }, sound = line, text = line,
                      image = bubble.image, x = 9, y = bubble.y }
  end
  return { name = name, bounds = { x = 0, y = 0, w = 324, h = 234 }, location = { x = x, y = y },
           greyscale = "panels/" .. name .. "_grey.png", speechbubbles = bubbles,
           colorlayers = { order = { "scene", "mover" }, scene = { image = "panels/" .. name .. ".png" },
                           mover = mover } }
end

-- A moving layer that drifts from x0, y0 to x1, y1 and back for ever.
function StoryDrift( image, x0, y0, x1, y1, duration )
  return { image = image, x = x0, y = y0,
           move = { beginx = x0, beginy = y0, endx = x1, endy = y1, duration = duration,
                    smoothing = "introoutro", oscillate = true, loop = true } }
end

-- A moving layer that swings about the point xc, yc of its image, which
-- stands at x, y, between two turns (in turns) and back.
function StorySwing( image, x, y, xc, yc, from, to, duration )
  return { image = image, x = x, y = y, xcenter = xc, ycenter = yc,
           rotate = { beginrotation = from, endrotation = to, duration = duration, smoothing = "introoutro",
                      oscillate = true, loop = true } }
end
