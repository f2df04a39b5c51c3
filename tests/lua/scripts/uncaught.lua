-- An error nobody catches ends the run with "nlua: " and the message.
print("before")
local t = nil
print(t.field)
print("not reached")
