/*
 * Implements the framework's particle operators. Each object answers GetReturnSize with how many
 * floats it will push. In Process it reads its arguments from the machine state and pushes its
 * result, returning false to refuse arguments of the wrong count or width. The DynamicCreate
 * functions make new instances of the three script functions, which
 * RegisterFrameworkParticleFunction names to a system. ParticleVector and ParticlePathRandom are
 * filled by their owner, and ParticlePathRandom needs Initialize before PointAt or Process, since
 * both read the table of lengths it builds.
 */
#include "framework/screens/particlefunctions.h"

#include <algorithm>
#include <cmath>

#include "framework/motion/deltatime.h"
#include "nblib/render/luaparticlesystem.h"

TParticleFunction* ParticleSinDynamicCreate() { return new ParticleSin; }
TParticleFunction* ParticleNormalizeDynamicCreate() { return new ParticleNormalize; }
TParticleFunction* ParticleRandomDynamicCreate() { return new ParticleRandom; }

int ParticleSin::GetReturnSize(int, unsigned char const*) { return 1; }

bool ParticleSin::Process(TParticleState&, TParticleMachineState& machine)
{
    // Exactly one argument, one float wide; anything else is refused.
    if (machine.mCount != 1 || machine.Width(0) != 1)
        return false;
    return machine.Push(std::sin(machine.Arg(0)[0]));
}

int ParticleNormalize::GetReturnSize(int, unsigned char const*) { return 2; }

bool ParticleNormalize::Process(TParticleState&, TParticleMachineState& machine)
{
    if (machine.mCount != 1 || machine.Width(0) != 2)
        return false;
    TVec2 v(machine.Arg(0)[0], machine.Arg(0)[1]);
    v.Normalize();
    float const out[2] = {v.x, v.y};
    return machine.Push(out, 2);
}

ParticleRandom::ParticleRandom() { m_random.Seed(DeltaTime::Now()); }

int ParticleRandom::GetReturnSize(int count, unsigned char const* sizes)
{
    // The result is as wide as the first argument; with no arguments or no size table it is 0.
    return count > 0 && sizes ? sizes[0] : 0;
}

bool ParticleRandom::Process(TParticleState&, TParticleMachineState& machine)
{
    int const count = machine.mCount;
    // Arguments come as value, weight pairs, so an odd count is refused.
    if (count % 2 != 0)
        return false;
    float total = 0.0f;
    for (int k = 1; k < count; k += 2)
        total += machine.Arg(k)[0];
    // Example: pairs (a, 1), (b, 3) give a total of 4, and a draw of 0.5 gives a target of 2. The
    // running sum is 1 after a and 4 after b, so b is pushed.
    float const target = nbUnitFloat(m_random) * total;
    if (count == 0)
        return true;
    float sum = 0.0f;
    for (int k = 0; k < count; k += 2) {
        sum += machine.Arg(k + 1)[0];
        if (sum >= target) {
            // Whichever value wins is pushed with the first value's width, which fits the
            // 255-float buffer because widths are single bytes.
            int const width = machine.Width(0);
            // The chosen value may overlap slot top: copy it out first.
            float value[255];
            std::copy(machine.Arg(k), machine.Arg(k) + width, value);
            return machine.Push(value, width);
        }
    }
    return true;
}

int ParticleVector::GetReturnSize(int, unsigned char const*) { return m_size; }

bool ParticleVector::Process(TParticleState&, TParticleMachineState& machine)
{
    // Sizes outside 1 to 4 fail the stream instead of pushing past the four components.
    if (m_size < 1 || m_size > 4)
        return false;
    float const values[4] = {m_value.x, m_value.y, m_value.z, m_value.w};
    return machine.Push(values, m_size);
}

void ParticlePathRandom::Initialize(std::vector<TVec2> const& points)
{
    m_points = points;
    m_random.Seed(DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0);
    m_cumulative.assign(m_points.size(), 0.0f);
    float length = 0.0f;
    // Example: points (0,0), (3,4), (3,10) have segments of length 5 and 6, so the table ends as
    // 0, 5/11, 1.
    for (size_t i = 1; i < m_points.size(); ++i) {
        float const dx = m_points[i].x - m_points[i - 1].x;
        float const dy = m_points[i].y - m_points[i - 1].y;
        length += std::sqrt(dx * dx + dy * dy);
        m_cumulative[i] = length;
    }
    // A path of no length keeps its zeros: PointAt gives its first point.
    if (length > 0.0f) {
        for (size_t i = 1; i < m_cumulative.size(); ++i)
            m_cumulative[i] /= length;
        // The last entry is set to exactly 1 so that rounding in the division cannot leave the top
        // fraction just short of the path's end.
        m_cumulative.back() = 1.0f;
    }
}

std::vector<TVec2> ParticlePathRandom::ParsePoints(str const& text)
{
    std::vector<float> numbers;
    // Example: "{1,2,3,4}" skips the brace, reads 1, 2 and 3, and stops at "4}" for lack of a
    // comma; this gives the point (1,2), and the unpaired 3 is dropped.
    unsigned int pos = 1;
    while (pos < text.length()) {
        unsigned int const comma = text.find(',', 0, pos);
        if (comma == str::npos)
            break;
        numbers.push_back(text.substr(pos, static_cast<int>(comma - pos)).to_float());
        pos = comma + 1;
    }
    std::vector<TVec2> points;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2)
        points.emplace_back(numbers[i], numbers[i + 1]);
    return points;
}

void ParticlePathRandom::Initialize(str const& text) { Initialize(ParsePoints(text)); }

TVec2 ParticlePathRandom::PointAt(float u) const
{
    if (m_points.empty())
        return TVec2();
    if (m_points.size() < 2 || !(m_cumulative.back() > 0.0f) || u <= m_cumulative[0])
        return m_points[0];
    size_t i = 1;
    // Stops at the first entry at or above u; a u past the end stops on the last segment.
    while (i + 1 < m_cumulative.size() && !(u <= m_cumulative[i]))
        ++i;
    if (u == m_cumulative[i])
        return m_points[i];
    float const span = m_cumulative[i] - m_cumulative[i - 1];
    // Repeated points give a segment of no length: its start is the point.
    if (!(span > 0.0f))
        return m_points[i - 1];
    // Example with the table 0, 5/11, 1 and u = 0.5: i ends at 2, so t = (0.5 - 5/11) / (6/11) =
    // 1/12, giving (3, 4.5), which is 5.5 of the 11 units along the path.
    float const t = (u - m_cumulative[i - 1]) / span;
    TVec2 const& a = m_points[i - 1];
    TVec2 const& b = m_points[i];
    return TVec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

int ParticlePathRandom::GetReturnSize(int, unsigned char const*) { return 2; }

bool ParticlePathRandom::Process(TParticleState&, TParticleMachineState& machine)
{
    // One draw per call, mapped through the length table, so points are uniform by length rather
    // than by segment.
    TVec2 const p = PointAt(nbUnitFloat(m_random));
    float const out[2] = {p.x, p.y};
    return machine.Push(out, 2);
}

bool RegisterFrameworkParticleFunction(TLuaParticleSystem& system, str const& name)
{
    // For a known name, the answer is whatever the system's RegisterFunction returns.
    if (name == str("fSin"))
        return system.RegisterFunction(name, ParticleSin::ClassId());
    if (name == str("fNormalize"))
        return system.RegisterFunction(name, ParticleNormalize::ClassId());
    if (name == str("fRandom"))
        return system.RegisterFunction(name, ParticleRandom::ClassId());
    return false;
}
