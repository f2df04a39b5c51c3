-- The table library and its size rules.
local t = {10, 20, 30}
print(table.getn(t), table.getn({}), table.getn({n = 5}), table.getn({n = 2.7, 1, 2, 3}))
print(table.getn({1, 2, nil, 4}))
table.insert(t, 40)
table.insert(t, 1, 5)
print(table.concat(t, ","), table.getn(t))
table.insert(t, 10, 99)
print(table.getn(t), t[10], t[7])
print(table.remove(t), table.getn(t))
print(table.remove(t, 1), table.concat(t, ",", 1, 4), table.getn(t))
print(table.remove({}), table.getn({}))
local sized = {}
table.setn(sized, 3)
print(table.getn(sized), table.remove(sized), table.getn(sized))
local withN = {n = 1, "a", "b"}
table.insert(withN, "c")
print(withN.n, withN[2], table.getn(withN))
table.setn(withN, 10)
print(withN.n)
print(pcall(table.setn, {}, "x"))
print(pcall(table.getn, "x"))
print(pcall(table.insert, 1, 2))

-- a long run of insertions keeps its recorded size
local big = {}
for i = 1, 100000 do table.insert(big, i) end
print(table.getn(big), big[100000])
for i = 1, 99990 do table.remove(big) end
print(table.getn(big), big[10], big[11])

-- concat
print(table.concat({}), table.concat({}, ","), table.concat({1, 2, 3}))
print(table.concat({"a", "b", "c"}, ", ", 2), table.concat({"a", "b", "c"}, "-", 2, 3), table.concat({"a"}, "-", 3, 2) == "")
print(table.concat({1, 2.5, "x"}, " "))
print(pcall(table.concat, {1, {}, 3}))
print(pcall(table.concat, {1, 2}, "", 1, 3))
local pieces = {}
for i = 1, 5000 do pieces[i] = "p" .. i end
local joined = table.concat(pieces, "|")
print(string.len(joined), string.sub(joined, 1, 12), string.sub(joined, -10))

-- foreach and foreachi
table.foreachi({"x", "y"}, print)
print(table.foreachi({5, 6, 7}, function(i, v) if v == 6 then return "stopped at " .. i end end))
local seen = {}
table.foreach({a = 1, b = 2}, function(k, v) seen[k] = v end)
print(seen.a, seen.b)
print(table.foreach({a = 1}, function(k, v) return k .. v end))
print(pcall(table.foreach, {}, 1))

-- sort
local nums = {5, 2, 8, 1, 9, 3, 7, 4, 6, 0}
table.sort(nums)
print(table.concat(nums, " "))
table.sort(nums, function(a, b) return a > b end)
print(table.concat(nums, " "))
local names = {"pear", "apple", "fig", "banana", "cherry"}
table.sort(names)
print(table.concat(names, " "))
table.sort(names, function(a, b) return string.len(a) < string.len(b) end)
print(string.len(names[1]), string.len(names[5]))
local one = {1}
table.sort(one)
table.sort({})
print(one[1])
print(pcall(table.sort, {1, "x", 2}))
print(pcall(table.sort, {3, 2, 1}, 5))
local ok = pcall(table.sort, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3}, function(a, b) return true end)
print("inconsistent order handled", ok == false or ok == true)
local x, r = 7, {}
for i = 1, 2000 do x = math.mod(x * 31 + 11, 1009); r[i] = x end
table.sort(r)
local sorted = true
for i = 2, 2000 do if r[i - 1] > r[i] then sorted = false end end
print(sorted, r[1], r[2000])
local recs = {{k = 3, v = "c"}, {k = 1, v = "a"}, {k = 2, v = "b"}}
table.sort(recs, function(p, q) return p.k < q.k end)
print(recs[1].v, recs[2].v, recs[3].v)
