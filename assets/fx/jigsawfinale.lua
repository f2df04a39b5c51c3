-- The workshop jigsaw made whole: golden sparks rise from all over the
-- picture in the tray (300 x 300 round 400, 240), drift up, glow and fade.
-- They come while the minigame keeps gActive at 1, and burn out after.

dofile("assets/fx/sparks.lua")
Sparks{ count = 160, rate = 120,
  position = Vec2(fRange(250, 550), fRange(90, 390)),
  velocity = Vec2(fRange(-40, 40), fRange(-90, -30)),
  life = { 700, 1500 }, scale = { 0.3, 0.7 },
  colours = { Color(1, 0.95, 0.7, 0), Color(1, 0.8, 0.5, 0), Color(1, 1, 0.9, 0) },
  pull = Vec2(0, 30),
  fade = { 0, 0.1, 1, 0.6, 0.6, 0 }, framespeed = 12 }
