-- A serializer that writes tables as source text with sorted keys, and
-- reads its output back.
local serialize

local function keyOrder(a, b)
  local ta, tb = type(a), type(b)
  if ta ~= tb then return ta < tb end
  if ta == "boolean" then return tostring(a) < tostring(b) end
  return a < b
end

local function quote(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end

function serialize(v, indent, seen)
  indent = indent or ""
  seen = seen or {}
  local t = type(v)
  if t == "number" or t == "boolean" or t == "nil" then return tostring(v) end
  if t == "string" then return quote(v) end
  if t ~= "table" then error("cannot serialize a " .. t) end
  if seen[v] then error("cycle in data") end
  seen[v] = true
  local keys = {}
  for k in pairs(v) do table.insert(keys, k) end
  table.sort(keys, keyOrder)
  if table.getn(keys) == 0 then seen[v] = nil; return "{}" end
  local inner = indent .. "  "
  local lines = {}
  for _, k in ipairs(keys) do
    local key
    if type(k) == "string" and string.find(k, "^[%a_][%w_]*$") then key = k
    else key = "[" .. quote(k) .. "]" end
    table.insert(lines, inner .. key .. " = " .. serialize(v[k], inner, seen))
  end
  seen[v] = nil
  return "{\n" .. table.concat(lines, ",\n") .. "\n" .. indent .. "}"
end

local data = {
  name = "inventory",
  version = 3,
  ratio = 0.75,
  enabled = true,
  items = {"lamp", "key", "map"},
  counts = {lamp = 1, key = 2, ["odd key"] = 3, [10] = "ten", [2] = "two"},
  nested = {deeper = {deepest = {}}},
  text = "line one\nline \"two\"\\",
  [true] = "yes",
}
local text = serialize(data)
print(text)
local back = loadstring("return " .. text)()
print(serialize(back) == text)
print(pcall(serialize, {f = print}))
local cyc = {}
cyc.self = cyc
print(pcall(serialize, cyc))
local shared = {1}
print(serialize({a = shared, b = shared}))
