-- Sparks where a hint points: born around the point dLocus (which the play
-- screen moves along the hint's way), they rise a little, glow and fade.
-- They stop coming once the owner sets gActive to 0.

dofile("assets/fx/sparks.lua")
Sparks{ count = 60, rate = 40,
  position = dLocus + Vec2(fRange(-14, 14), fRange(-14, 14)),
  velocity = Vec2(fRange(-30, 30), fRange(-50, -10)),
  life = { 500, 1100 }, scale = { 0.3, 0.6 },
  colours = { Color(1, 0.95, 0.7, 0), Color(0.8, 0.9, 1, 0) },
  fade = { 0, 0.1, 1, 0.6, 0.6, 0 }, framespeed = 12 }
