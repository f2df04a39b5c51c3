// Path-file text through a path move: the text is read as a path file, the
// path built with a start, offset and easing taken from the first bytes, and
// updated to its end. Every position must be a number and the path must end.
#include "framework/motion/instruction.h"
#include "framework/motion/transform.h"
#include "nblib/render/drawspec.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 4)
        return 0;
    static float const kSmoothing[] = {TM_Instruction::ms_none, TM_Instruction::ms_intro,
                                       TM_Instruction::ms_introOutro, TM_Instruction::ms_outro};
    uint8_t const flags = data[0];
    float const offset = static_cast<float>(data[1]) / 128.0f - 0.25f;  // -0.25 up to 1.74
    unsigned int const duration = data[2] * 7u;
    unsigned int const delay = data[3] % 50u;
    char const* text = reinterpret_cast<char const*>(data + 4);
    size_t const length = size - 4;

    std::vector<TVec2> const points = TM_MovePath::ParsePath(text, length);
    TVec2 const start = (flags & 4) ? TVec2(100, 100) : TM_Instruction::ms_useCurrentTVec2;
    TM_MovePath path(duration, points, start, (flags & 1) != 0, offset, delay, kSmoothing[(flags >> 3) & 3],
                     (flags & 2) == 0);
    TDrawSpec spec;
    TM_Transform2D target(spec);
    path.Initialize(&target);
    for (int round = 0; round < 2; ++round) {
        unsigned int elapsed = delay;
        bool running = true;
        for (int step = 0; running; ++step) {
            if (step > 2000)
                __builtin_trap();  // a path that never ends
            running = path.Update(elapsed);
            TVec3 const p = target.GetXYZ();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
                !std::isfinite(target.GetZrotation()))
                __builtin_trap();
            elapsed += 1 + (step * 13) % 40;
        }
        path.Reset();  // a looping queue runs it again
    }
    return 0;
}
