-- A module for the loading tests.
loads = (loads or 0) + 1
local M = {}
local name = _REQUIREDNAME
function M.hello(who) return "hello " .. who .. " from " .. tostring(name) end
return M
