-- The meditation game's end: soft golden motes drift slowly down over the
-- shrine (the hall at 50..750, 50..490), swaying as they fall, and fade.
-- They come while the minigame keeps gActive at 1, and settle after.

dofile("assets/fx/sparks.lua")
Sparks{ count = 120, rate = 70,
  position = Vec2(fRange(80, 720), fRange(40, 200)),
  velocity = Vec2(fRange(-20, 20), fRange(20, 60)),
  life = { 1200, 2400 }, scale = { 0.3, 0.7 },
  colours = { Color(1, 0.85, 0.5, 0), Color(1, 0.95, 0.8, 0), Color(0.95, 0.7, 0.9, 0) },
  fade = { 0, 0.2, 0.9, 0.7, 0.6, 0 }, framespeed = 8 }
