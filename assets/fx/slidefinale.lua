-- The sliding puzzle's painting made whole: warm sparks rise from all over
-- the tray's picture (360 x 360 at 190, 60), curl upwards and fade. They
-- come while the minigame keeps gActive at 1, and burn out after.

dofile("assets/fx/sparks.lua")
Sparks{ count = 180, rate = 140,
  position = Vec2(fRange(190, 550), fRange(60, 420)),
  velocity = Vec2(fRange(-25, 25), fRange(-110, -40)),
  life = { 600, 1400 }, scale = { 0.25, 0.6 },
  colours = { Color(1, 0.9, 0.6, 0), Color(1, 0.7, 0.8, 0), Color(1, 1, 0.85, 0) },
  pull = Vec2(0, 40),
  fade = { 0, 0.1, 1, 0.55, 0.6, 0 }, framespeed = 12 }
