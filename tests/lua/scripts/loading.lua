-- dofile, loadfile and require through the engine's file names ("::"
-- names a file by its path).
print(dofile("::modules/chunk.lua"))
local f, err = loadfile("::modules/chunk.lua")
print(type(f), err, f())
print(loadfile("::modules/missing.lua"))
print(pcall(dofile, "::modules/missing.lua"))
print(loadfile("::modules/broken.lua"))
print(pcall(dofile, "::modules/broken.lua"))
print(loadfile("unknown resource"))

LUA_PATH = "::modules/?.lua;::other/?.lua"
local greet = require("greet")
print(greet.hello("script"), loads)
print(require("greet") == greet, loads, _REQUIREDNAME)
print(require("nothing"), nothingLoaded)
print(pcall(require, "absent"))
print(pcall(require, "broken"))
print(pcall(require))
print(_LOADED.greet == greet, _LOADED.nothing, _LOADED.absent)
_LOADED.greet = nil
require("greet")
print(loads)
_LOADED = nil
print(pcall(require, "greet"))
LUA_PATH = nil

-- Outside the game's folders: refused as a file that cannot be read.
print(loadfile("::/etc/passwd"))
print(pcall(dofile, "::../loading.lua"))
print(loadfile("DESKTOP:notes.lua"))
_LOADED = {}
LUA_PATH = "::/etc/?"
print(pcall(require, "passwd"))
LUA_PATH = nil
