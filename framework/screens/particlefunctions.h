// The framework's particle operators. Three are script functions a particle
// description may call once its host registered them by name ("fSin",
// "fNormalize", "fRandom"); two are data sources a host registers under a
// name of its choosing and feeds from the program: a constant of one to four
// floats and a random point on a polyline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nblib/base/random.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/particlefunction.h"

class TLuaParticleSystem;

// sin x of a 1-wide value.
NB_PARTICLE_OPERATOR(ParticleSin) };

// A 2-wide value scaled to length 1; a zero vector stays zero.
NB_PARTICLE_OPERATOR(ParticleNormalize) };

// One of the values of value, weight pairs, chosen in proportion to its
// weight, with the width of the first value. Seeded with the frame clock when
// made, so the objects made within one tick draw the same sequence.
NB_PARTICLE_OPERATOR(ParticleRandom)
public:
    ParticleRandom();
    TRandom& Random() { return m_random; }

private:
    TRandom m_random;
};

// A constant of `size` floats (1 to 4) the owner writes at any time; any
// other size stops the streams that read it.
class ParticleVector : public TParticleFunction {
public:
    int GetReturnSize(int count, unsigned char const* sizes) override;
    bool Process(TParticleState& particle, TParticleMachineState& machine) override;
    // The size for a count of numbers: counts above what a byte holds stay
    // above 4 instead of wrapping into the valid range.
    static uint8_t SizeFor(size_t count) { return count > 255 ? 255 : static_cast<uint8_t>(count); }

    TVec4 m_value;
    uint8_t m_size = 0;
};

// A random point, uniform along the length of a polyline.
class ParticlePathRandom : public TParticleFunction {
public:
    // Copies the points, seeds the generator with the frame step and builds
    // the table of lengths from the first point, divided by the whole length.
    void Initialize(std::vector<TVec2> const& points);
    // Points from text: the first character is skipped, then x, y pairs
    // each followed by a comma; a number without a comma after it ends the
    // text, and an unpaired x is dropped.
    void Initialize(str const& text);
    static std::vector<TVec2> ParsePoints(str const& text);

    int GetReturnSize(int count, unsigned char const* sizes) override;
    bool Process(TParticleState& particle, TParticleMachineState& machine) override;

    // The point at the fraction u of the length. With no points (0, 0); with
    // one point, or a path of no length, the first point.
    TVec2 PointAt(float u) const;

    std::vector<TVec2> const& Points() const { return m_points; }
    std::vector<float> const& Cumulative() const { return m_cumulative; }
    TRandom& Random() { return m_random; }

private:
    std::vector<TVec2> m_points;
    std::vector<float> m_cumulative;
    TRandom m_random;
};

// A uniform float in [0, 1) from one draw of the generator.
inline float nbUnitFloat(TRandom& random)
{
    return static_cast<float>(static_cast<double>(random.Rand32()) * 2.3283063671497593e-10);
}

// Registers "fSin", "fNormalize" or "fRandom" with the system; false for any
// other name.
bool RegisterFrameworkParticleFunction(TLuaParticleSystem& system, str const& name);
