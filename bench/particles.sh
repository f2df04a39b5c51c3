#!/usr/bin/env bash
# Particles beside LÖVE: the effect of bench/render/particle_bench.cpp
# (BM_ParticleFrame) at 5,000 and 20,000 particles against the same effect
# as a LÖVE ParticleSystem (a 16-pixel soft dot, additive, kept full, lives
# of 1 to 4 s, fading and shrinking). Each side times one frame (update,
# draw, glFinish; LÖVE's present outside the span) and reports the medians
# of its wall time and of its main thread's CPU time. Both draw with Mesa's
# llvmpipe: ours on SDL's offscreen driver, LÖVE in a window of an Xvfb
# server started here. Rounds alternate the two sides; the medians of the
# rounds are printed with the ratios (ours / LÖVE) and the load.
set -u
build=${1:-build}
ours=$(cd "$build" 2>/dev/null && pwd)/bin/bench_particles
rounds=${NB_BENCH_ROUNDS:-5}
frames=150
if [ ! -x "$ours" ]; then echo "particles.sh: $ours not built; skipped"; exit 0; fi
if ! command -v love >/dev/null; then echo "particles.sh: love not installed; skipped"; exit 0; fi
if ! command -v Xvfb >/dev/null; then echo "particles.sh: Xvfb not installed; skipped"; exit 0; fi

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/love"
cat >"$work/love/conf.lua" <<'LUA'
function love.conf(t)
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
end
LUA
cat >"$work/love/main.lua" <<'LUA'
-- love . <particles> <frames>: prints "frame_ms <median> main_cpu_ms <median> live <n>".
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } nb_timespec;
int clock_gettime(int clock, nb_timespec* t);
void glFinish(void);
]]
local gl = ffi.load("libGL.so.1")
local t = ffi.new("nb_timespec")
local function ms(clock)
  ffi.C.clock_gettime(clock, t)
  return tonumber(t.tv_sec) * 1000 + tonumber(t.tv_nsec) / 1e6
end
local MONOTONIC, THREAD_CPU = 1, 3

local function median(v)
  table.sort(v)
  local n = #v
  if n % 2 == 1 then return v[(n + 1) / 2] end
  return (v[n / 2] + v[n / 2 + 1]) / 2
end

function love.run()
  local n = tonumber(arg[2]) or 5000
  local frames = tonumber(arg[3]) or 150
  local side = 16
  local data = love.image.newImageData(side, side)
  local r = side / 2
  for y = 0, side - 1 do
    for x = 0, side - 1 do
      local d = (x - r) ^ 2 + (y - r) ^ 2
      local a = d >= r * r and 0 or (255 - math.floor(d * 255 / (r * r))) / 255
      data:setPixel(x, y, 1, 1, 1, a)
    end
  end
  local ps = love.graphics.newParticleSystem(love.graphics.newImage(data), n)
  ps:setPosition(400, 350)
  ps:setEmissionArea("uniform", 400, 250)
  ps:setParticleLifetime(1, 4)
  ps:setEmissionRate(n)
  ps:setSpeed(10, 40)
  ps:setSpread(2 * math.pi)
  ps:setLinearAcceleration(0, -30, 0, -30)
  ps:setColors(1, 0.6, 0.2, 1, 1, 0.6, 0.2, 0)
  ps:setSizes(1, 0.5)
  ps:emit(n)
  love.graphics.setBlendMode("add")
  local wall, cpu, frame = {}, {}, 0
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    local c0, t0 = ms(THREAD_CPU), ms(MONOTONIC)
    ps:update(0.016)
    love.graphics.draw(ps)
    love.graphics.flushBatch()
    gl.glFinish()
    frame = frame + 1
    if frame > 10 then
      wall[#wall + 1] = ms(MONOTONIC) - t0
      cpu[#cpu + 1] = ms(THREAD_CPU) - c0
    end
    love.graphics.present()
    if #wall == frames then
      print(string.format("frame_ms %.3f main_cpu_ms %.3f live %d", median(wall), median(cpu), ps:getCount()))
      return 0
    end
  end
end
LUA

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then echo "particles.sh: Xvfb did not start; skipped"; exit 0; fi
display=":$(head -n1 "$work/display")"

# One line "frame_ms X main_cpu_ms Y live Z" per run.
run_ours() {
  "$ours" --benchmark_filter="BM_ParticleFrame/$1/" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
print("frame_ms %.3f main_cpu_ms %.3f live %d" % (b["frame_ms"], b["main_cpu_ms"], b["live"]))'
}
run_love() {
  DISPLAY=$display SDL_AUDIODRIVER=dummy love "$work/love" "$1" "$frames" 2>/dev/null | grep '^frame_ms'
}

echo "particles beside LÖVE: $rounds rounds of $frames frames, medians; load: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for n in 5000 20000; do
  : >"$work/ours" ; : >"$work/love.txt"
  for _ in $(seq "$rounds"); do
    run_ours "$n" >>"$work/ours" || status=1
    run_love "$n" >>"$work/love.txt" || status=1
  done
  python3 - "$n" "$work/ours" "$work/love.txt" <<'PY'
import statistics, sys
n, ours, peer = sys.argv[1], sys.argv[2], sys.argv[3]
def read(path):
    rows = [l.split() for l in open(path) if l.startswith("frame_ms")]
    return [float(r[1]) for r in rows], [float(r[3]) for r in rows], [int(r[5]) for r in rows]
ow, oc, ol = read(ours)
pw, pc, pl = read(peer)
if not ow or not pw:
    print(f"{n} particles: no figures (ours {len(ow)} rounds, LÖVE {len(pw)})")
    sys.exit(0)
mw, mc, lw, lc = (statistics.median(v) for v in (ow, oc, pw, pc))
print(f"{n:>6} particles: frame {mw:7.2f} ms vs LÖVE {lw:7.2f} ms (ratio {mw / lw:.2f}); "
      f"main thread {mc:7.2f} ms vs {lc:7.2f} ms (ratio {mc / lc:.2f}); live {min(ol)} / {min(pl)}")
PY
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
