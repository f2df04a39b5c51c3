-- The water circuit solved: cool droplets and warm sparks rise all over the
-- board while gActive is 1.

dofile("assets/fx/sparks.lua")
Sparks{ count = 120, rate = 90,
  position = Vec2(fRange(230, 570), fRange(60, 380)),
  velocity = Vec2(fRange(-20, 20), fRange(-70, -20)),
  life = { 600, 1400 }, scale = { 0.35, 0.8 },
  colours = { Color(0.55, 0.85, 1, 0), Color(1, 0.9, 0.6, 0) },
  fade = { 0, 0.15, 1, 0.6, 0.6, 0 }, framespeed = 12 }
