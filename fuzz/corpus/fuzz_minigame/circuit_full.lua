local rows = 4
local t = { "pieces = { buttons = {", "}, lightbulbs = {", "}, water = {", "} }" }
local b, l, w = "", "", ""
for k = 1, rows * 4 do
  b = b .. string.format("button%02d = { x = %d, y = %d },", k, 100 + math.mod(k - 1, 4) * 90, 50 + math.floor((k - 1) / 4) * 90)
  l = l .. string.format("lightbulb%02d = { x = %d, y = %d },", k, 100 + math.mod(k - 1, 4) * 90, 50 + math.floor((k - 1) / 4) * 90)
end
for n = 1, rows * 13 - 10 do
  w = w .. string.format("water%02d = { x = %d, y = 400 },", n, n * 3)
end
minigame = { type = "MinigameGridCircuit", name = "circuit", fadeoncomplete = true,
  modifiers = { windowfadetime = 20 }, hintpenalty = { timepenalty = 1000, timefloat = 50 },
  finale = { particlescript = "gActive = 0", particlelength = 50 },
  skipbar = { barwidth = 10, timetofillmin = 100 },
  overlay = { sprite = "c/overlay.png", x = 10, y = 20 },
  locationscript = "fuzz/location.lua",
  locationsource = t[1] .. b .. t[2] .. l .. t[3] .. w .. t[4],
  correctbuttons = { 2, 8, 9, 15, 99, -3 },
  pipe = { timefill = 16, image = "c/pipe%02d.png" },
  sensor = { buttonimage = "c/button", lightbulbimage = "c/bulb%d" },
  soundwater = { sounds = { "water" } },
  numbertolight = 2, timefail = 20, failflashcount = 1, timeskipfade = 30 }
