-- A module for the loading tests.
loads = (loads or 0) + 1
local M = {}
function M.hello(who) return "hello " .. who .. " from " .. tostring(_REQUIREDNAME) end
return M
