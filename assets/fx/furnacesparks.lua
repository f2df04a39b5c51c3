-- Sparks from the cellar's furnace once it blazes: born in its mouth round
-- the point dLocus, they fly up into the hood, drift, flicker through the
-- ember animation's frames and die out. Drawn additively, so they glow.

dofile("assets/fx/sparks.lua")
-- Up with a wander, slowing as they cool; bright at once, then fading.
Sparks{ count = 60, rate = 14, always = true,
  position = dLocus + Vec2(fRange(-36, 36), fRange(-6, 20)),
  velocity = Vec2(fRange(-18, 18), fRange(-150, -70)),
  life = { 900, 2200 }, scale = { 0.15, 0.4 },
  colours = { Color(1, 0.9, 0.6, 0), Color(1, 0.7, 0.35, 0), Color(1, 0.55, 0.25, 0) },
  pull = Vec2(fRange(-90, 90), 30),
  fade = { 0, 0.05, 1, 0.5, 0.8, 0.45, 0 }, framespeed = 14 }
