-- The frames of bench/render/text_frames drawn by the peer:
--   love bench/love/text static|changing [frames]
-- 200 lines of 60 characters in DejaVu Sans, three columns 12 pixels apart,
-- black on white. "static" draws 200 Text objects made once; "changing"
-- prints every line, turned by one more character, each frame. After 30
-- frames of warming up, prints the mean frame time and the main thread's
-- CPU time per frame:  frame_ms=... main_cpu_ms=...
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } bench_timespec;
int clock_gettime(int clock, bench_timespec* t);
]]
local CLOCK_MONOTONIC, CLOCK_THREAD_CPUTIME_ID = 1, 3

local function now(clock)
    local t = ffi.new("bench_timespec")
    ffi.C.clock_gettime(clock, t)
    return tonumber(t.tv_sec) * 1000 + tonumber(t.tv_nsec) / 1e6
end

local base = "The lamp above the workbench flickered as Emberwick turned t"
local lines, perColumn, lineHeight, warmUp = 200, 67, 12, 30
local mode, frames = "static", 200
local turns, texts, font = {}, {}, nil
local frame, wallStart, cpuStart = 0, 0, 0

local function place(i)
    return 10 + 400 * math.floor(i / perColumn), 10 + lineHeight * (i % perColumn)
end

function love.load(arg)
    mode = arg[1] or mode
    frames = tonumber(arg[2]) or frames
    local file = assert(io.open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb"))
    local bytes = file:read("*a")
    file:close()
    font = love.graphics.newFont(love.filesystem.newFileData(bytes, "DejaVuSans.ttf"), tonumber(arg[3]) or 10)
    love.graphics.setFont(font)
    for i = 0, #base - 1 do
        turns[i] = base:sub(i + 1) .. base:sub(1, i)
    end
    for i = 0, lines - 1 do
        texts[i] = love.graphics.newText(font, turns[i % #base])
    end
end

function love.draw()
    love.graphics.clear(1, 1, 1)
    love.graphics.setColor(0, 0, 0)
    if mode == "changing" then
        for i = 0, lines - 1 do
            local x, y = place(i)
            love.graphics.print(turns[(i + frame) % #base], x, y)
        end
    else
        for i = 0, lines - 1 do
            local x, y = place(i)
            love.graphics.draw(texts[i], x, y)
        end
    end
end

function love.update()
    if frame == warmUp then
        wallStart, cpuStart = now(CLOCK_MONOTONIC), now(CLOCK_THREAD_CPUTIME_ID)
    elseif frame == warmUp + frames then
        local wall, cpu = now(CLOCK_MONOTONIC) - wallStart, now(CLOCK_THREAD_CPUTIME_ID) - cpuStart
        io.write(string.format("frame_ms=%.3f main_cpu_ms=%.3f\n", wall / frames, cpu / frames))
        io.flush()
        love.event.quit()
    end
    frame = frame + 1
end
