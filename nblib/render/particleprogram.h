// TParticleProgram: a particle stream compiled for speed. The operator
// objects of a stream run one virtual call and one stack push per
// instruction per particle; most descriptions use only the built-in
// operators on values whose widths agree, and for those every slot's width
// and float offset is the same for every particle, fixed by the stream
// alone. Such a stream is compiled once into a flat list of steps with those
// offsets resolved: constants and member reads become references (no push),
// width and count checks that cannot pass stop the list where the stream
// would stop, and each remaining step is one case of a switch.
//
// The result on the particle, the alive flag, the draws from the shared
// generator (their number and order) and the cycle counters are exactly
// those of the interpreted stream. Streams the compiler does not take
// (data sources, owner operators, index reads and writes, fDebug, operands
// narrower than an operator reads) stay with the interpreter.
#pragma once

#include <cstdint>
#include <vector>

#include "nblib/render/luaparticlesystem.h"

class TParticleProgram {
public:
    // Compiles the stream for particles of floatCount floats. False, with
    // the program left empty, when the stream needs the interpreter.
    bool Compile(TLuaParticleSystem::Stream const& stream, int floatCount);
    // Forgets the compiled stream.
    void Clear();
    bool IsCompiled() const { return mCompiled; }
    int GetFloatCount() const { return mFloatCount; }
    // The number of steps run per particle.
    size_t GetStepCount() const { return mSteps.size(); }

    // Runs on one particle: the same effect and result as
    // TLuaParticleSystem::RunStream. The stack's floats are scratch room.
    bool Run(TParticleState& particle, TParticleStack& stack) const;

private:
    enum class EStep : uint8_t;
    struct Step {
        EStep code;
        uint8_t width;   // of the result (of the operand for fDistance)
        uint8_t count;   // operands, for steps that take a list
        uint32_t out;    // reference of the result: stack floats, or the particle's
        uint32_t a = 0, b = 0, c = 0;  // operand references
        uint32_t list = 0;             // first of count references in mLists
        uint32_t* counter = nullptr;   // of a cycle operator
    };

    template <class At, class Op>
    static void Pairwise(Step const& step, At const& at, float* out, Op op);

    std::vector<Step> mSteps;
    std::vector<uint32_t> mLists;
    std::vector<float> mConstants;
    int mFloatCount = -1;
    bool mCompiled = false;
    // The stream stops after the steps: Run answers false.
    bool mStops = false;

    friend class TParticleProgramCompiler;
};
