-- An error nobody catches ends the run with "nlua: ", the message and the
-- calls it ended.
print("before")
local t = nil
print(t.field)
print("not reached")
