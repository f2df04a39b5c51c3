-- A drop landing behind the alchemy rack: a quick spray of sparks round the
-- point dLocus (given by each vial), thrown up and falling back. The vial
-- sets gActive to 1 as its drop lands; the burst switches itself off.

dofile("assets/fx/sparks.lua")
-- A burst of eight frames.
Sparks{ count = 60, rate = 300, burst = 8,
  position = dLocus + Vec2(fRange(-8, 8), fRange(-4, 4)),
  velocity = Vec2(fRange(-70, 70), fRange(-160, -60)),
  life = { 350, 700 }, scale = { 0.2, 0.45 },
  colours = { Color(1, 0.95, 0.8, 0), Color(0.8, 1, 0.9, 0), Color(1, 0.8, 0.6, 0) },
  pull = Vec2(0, 320),
  fade = { 0, 0.05, 1, 0.5, 0.9, 0 }, framespeed = 12 }
