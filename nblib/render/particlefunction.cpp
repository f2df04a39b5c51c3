/*
 * Implements the particle expression functions that the Lua particle system runs per particle on a
 * small value stack, plus the numeric helpers they share. Most Process methods first check their
 * operand count and widths and return false when these do not fit. Some then overwrite the first
 * operand in place through Out and Commit; others push a new value. GetReturnSize gives the result
 * width from the operand widths known before running. The cycle functions keep a counter across
 * calls, and the random ones draw from the system's shared TRandom, so call order changes their
 * results.
 */
#include "nblib/render/particlefunction.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "nblib/base/random.h"
#include "nblib/platform/failure.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/script/luabind.h"

// Each expansion defines NameDynamicCreate, which returns a new default-constructed instance as a
// TParticleFunction pointer.
#define NB_PARTICLE_FACTORY(Name) \
    TParticleFunction* Name##DynamicCreate() { return new Name; }

NB_PARTICLE_FACTORY(FAssign)
NB_PARTICLE_FACTORY(FAdd)
NB_PARTICLE_FACTORY(FSub)
NB_PARTICLE_FACTORY(FMul)
NB_PARTICLE_FACTORY(FDiv)
NB_PARTICLE_FACTORY(FUnm)
NB_PARTICLE_FACTORY(FLt)
NB_PARTICLE_FACTORY(FLe)
NB_PARTICLE_FACTORY(FVIndex)
NB_PARTICLE_FACTORY(FIndex)
NB_PARTICLE_FACTORY(FNewIndex)
NB_PARTICLE_FACTORY(FTimeScale)
NB_PARTICLE_FACTORY(FAge)
NB_PARTICLE_FACTORY(FExpire)
NB_PARTICLE_FACTORY(FVec)
NB_PARTICLE_FACTORY(FDistance)
NB_PARTICLE_FACTORY(FOpenCycle)
NB_PARTICLE_FACTORY(FClosedCycle)
NB_PARTICLE_FACTORY(FAlpha)
NB_PARTICLE_FACTORY(FRange)
NB_PARTICLE_FACTORY(FPick)
NB_PARTICLE_FACTORY(FFade)
NB_PARTICLE_FACTORY(FDebug)
NB_PARTICLE_FACTORY(F2dRadius)
NB_PARTICLE_FACTORY(F2dRotation)

namespace {

// The source file named in index reports.
char const kReportFile[] = "nblib/render/particlefunction.cpp";

// The compile-time width of operand k, 0 when there is no such operand.
int SizeOf(int count, unsigned char const* sizes, int k)
{
    // A null width table or a k past count gives 0.
    return k < count && sizes ? sizes[k] : 0;
}

using namespace nbParticle;

void ReportIndex(int line, uint32_t index, TParticleFunction const* source)
{
    char message[256];
    // snprintf cuts the message to fit the buffer; the source's name is added when the bad index
    // came through a data source.
    if (source)
        std::snprintf(message, sizeof message, "Out of range parameter index [%d] when indexing %s",
                      static_cast<int>(index), source->mName.c_str());
    else
        std::snprintf(message, sizeof message, "Out of range parameter index [%d]", static_cast<int>(index));
    // The report goes through the system-wide failure handler with the caller's line and this
    // file's name.
    TLuaParticleSystem::mFailureHandler->Failure(message, line, kReportFile);
}

// Component-wise operators of two operands: the second is read for the
// first's width. The result replaces the first operand in place.
template <class Op>
bool Componentwise(TParticleMachineState& machine, Op op)
{
    if (machine.mCount != 2)
        return false;
    int const width = machine.Width(0);
    float* a = machine.Out();
    // The second operand's floats follow the first's directly, so for width 3, a covers a[0..2]
    // and b starts at a[3].
    float const* b = a + width;
    for (int i = 0; i < width; ++i)
        a[i] = op(a[i], b[i]);
    machine.Commit(width);
    return true;
}

// A value scaled by a one-float second operand, in place.
template <class Op>
bool Scaled(TParticleMachineState& machine, Op op)
{
    // The scale must be one float, while the value may have any width; a 3-float vector times 2
    // gives three products.
    if (machine.mCount != 2 || machine.Width(1) != 1)
        return false;
    int const width = machine.Width(0);
    float* a = machine.Out();
    float const s = *machine.Arg(1);
    for (int i = 0; i < width; ++i)
        a[i] = op(a[i], s);
    machine.Commit(width);
    return true;
}

// A comparison of two one-float operands.
template <class Op>
bool Compare(TParticleMachineState& machine, Op op)
{
    if (machine.mCount != 2 || machine.Width(0) != 1 || machine.Width(1) != 1)
        return false;
    // True pushes 1.0f and false pushes 0.0f.
    return machine.Push(op(*machine.Arg(0), *machine.Arg(1)) ? 1.0f : 0.0f);
}

// One step of a cycle from a towards b.
bool Cycle(TParticleMachineState& machine, uint32_t& counter, bool closed)
{
    // The operands are a, b and the period; a and b must share a width, and the step interpolates
    // their first floats.
    if (machine.mCount != 3 || machine.Width(0) != machine.Width(1))
        return false;
    return machine.Push(CycleStep(*machine.Arg(0), *machine.Arg(1), *machine.Arg(2), counter, closed));
}

}  // namespace

float nbParticle::UnitFloat()
{
    // Turns one 32-bit draw from the system's shared generator into a float by a fixed scale.
    return static_cast<float>(static_cast<double>(TLuaParticleSystem::GetRandom().Rand32()) * 2.3283063671497593e-10);
}

uint32_t nbParticle::IndexOf(float value) { return LuaBind::ToUnsigned(value); }

// Inside the 16-bit range the cast truncates toward zero: 3.7 gives 3, and -1.5 gives -1, which
// still names data source 0.
int nbParticle::MemberOffsetOf(float value)
{
    // Offsets in the 16-bit range are the rule; the rest saturate. The
    // whole offset counts: members lie at 0 to 254, data sources at -1, -2.
    if (value > -32769.0f && value < 32768.0f)
        return static_cast<int>(value);
    return LuaBind::ToInt(value);
}

float nbParticle::Distance(float const* a, float const* b, int width)
{
    // Squares are summed in double; the points (0,0) and (3,4) give 5.
    double sum = 0.0;
    for (int i = 0; i < width; ++i) {
        float const d = a[i] - b[i];
        float const square = d * d;
        sum += square;
    }
    return static_cast<float>(std::sqrt(sum));
}

float nbParticle::CycleStep(float a, float b, float period, uint32_t& counter, bool closed)
{
    // A closed cycle divides by period - 1, so its last step lands on b: period 4 gives t = 0,
    // 1/3, 2/3, 1. An open cycle divides by period and stops at 0.75.
    float const t = closed ? static_cast<float>(static_cast<double>(counter) / (period - 1.0))
                           : static_cast<float>(counter) / period;
    float const result = a + (b - a) * t;
    ++counter;
    // The counter goes back to 0 once it reaches the period, so the next call starts again at a.
    if (static_cast<float>(counter) >= period)
        counter = 0;
    return result;
}

int nbParticle::PickChoice(int count)
{
    TRandom& random = TLuaParticleSystem::GetRandom();
    uint32_t const r1 = random.Rand32();
    uint32_t const r2 = random.Rand32();
    // The two draws are combined into one double fraction below 1.
    double const d = (static_cast<double>(r1 >> 5) * 67108864.0 + static_cast<double>(r2 >> 6)) * (1.0 / 9007199254740992.0);
    int const choice = static_cast<int>(d * count);
    // The clamp keeps the choice within 0..count-1 if the product rounds up to count; with count 3
    // and d 0.5 the choice is 1.
    return choice >= count ? count - 1 : choice;
}

void nbParticle::Radius(float r, float* out)
{
    double const radius = r;
    float const pi = 3.1415927f;
    float const u = UnitFloat();
    // theta covers a full turn as u covers its range, so the result is a point on the circle of
    // radius r in a random direction.
    float const theta = (u + u) * pi;
    out[0] = static_cast<float>(radius * std::cos(static_cast<double>(theta)));
    out[1] = static_cast<float>(radius * std::sin(static_cast<double>(theta)));
}

void nbParticle::Rotation(float angle, float* out)
{
    // Returns the unit vector for an angle in radians.
    out[0] = std::cos(angle);
    out[1] = std::sin(angle);
}

void TParticleStack::Clear()
{
    std::memset(mValues, 0, sizeof mValues);
    std::memset(mWidths, 0, sizeof mWidths);
    std::memset(mOffsets, 0, sizeof mOffsets);
    mDepth = 0;
    // With values, widths and offsets zeroed, every slot is empty; the depth goes back to 0 and
    // the capacity to the full kSlots.
    mCapacity = kSlots;
}

bool FGetParticleParam::Process(TParticleState& particle, TParticleMachineState& machine)
{
    // Negative indices name data sources, -1 for source 0 and -2 for source 1; the source pushes
    // its own value.
    if (mIndex < 0) {
        TParticleFunction* source = machine.mSystem ? machine.mSystem->GetDataSource(-mIndex - 1) : nullptr;
        return source && source->Process(particle, machine);
    }
    // A member read must lie wholly inside the particle: offset 6 with width 2 needs at least 8
    // floats.
    if (mIndex + mWidth > particle.mFloatCount)
        return false;
    return machine.Push(particle.mParticle + mIndex, mWidth);
}

// --- assign ---

int FAssign::GetReturnSize(int, unsigned char const*) { return 0; }

bool FAssign::Process(TParticleState& particle, TParticleMachineState& machine)
{
    // Operand 0 is the value and operand 1 its member offset; nothing is pushed, which matches a
    // return size of 0.
    if (machine.mCount != 3)
        return false;
    int const offset = MemberOffsetOf(*machine.Arg(1));
    int const width = machine.Width(0);
    // Negative offsets, which name data sources, cannot be assigned, and the whole value must fit
    // inside the particle.
    if (offset < 0 || offset + width > particle.mFloatCount)
        return false;
    float const* value = machine.Arg(0);
    float* to = particle.mParticle + offset;
    for (int i = 0; i < width; ++i)
        to[i] = value[i];
    return true;
}

// --- arithmetic ---

int FAdd::GetReturnSize(int count, unsigned char const* sizes) { return SizeOf(count, sizes, 0); }
bool FAdd::Process(TParticleState&, TParticleMachineState& machine)
{
    return Componentwise(machine, [](float a, float b) { return a + b; });
}

int FSub::GetReturnSize(int count, unsigned char const* sizes) { return SizeOf(count, sizes, 0); }
bool FSub::Process(TParticleState&, TParticleMachineState& machine)
{
    return Componentwise(machine, [](float a, float b) { return a - b; });
}

int FMul::GetReturnSize(int count, unsigned char const* sizes) { return SizeOf(count, sizes, 0); }
bool FMul::Process(TParticleState&, TParticleMachineState& machine)
{
    return Scaled(machine, [](float a, float s) { return a * s; });
}

int FDiv::GetReturnSize(int count, unsigned char const* sizes) { return SizeOf(count, sizes, 0); }
bool FDiv::Process(TParticleState&, TParticleMachineState& machine)
{
    return Scaled(machine, [](float a, float s) { return a / s; });
}

int FUnm::GetReturnSize(int count, unsigned char const* sizes) { return SizeOf(count, sizes, 0); }
bool FUnm::Process(TParticleState&, TParticleMachineState& machine)
{
    // Negation works in place on the single operand, so the width stays the same.
    if (machine.mCount != 1)
        return false;
    int const width = machine.Width(0);
    float* a = machine.Out();
    for (int i = 0; i < width; ++i)
        a[i] = -a[i];
    machine.Commit(width);
    return true;
}

// --- comparisons ---

int FLt::GetReturnSize(int, unsigned char const*) { return 1; }
bool FLt::Process(TParticleState&, TParticleMachineState& machine)
{
    return Compare(machine, [](float a, float b) { return a < b; });
}

int FLe::GetReturnSize(int, unsigned char const*) { return 1; }
bool FLe::Process(TParticleState&, TParticleMachineState& machine)
{
    return Compare(machine, [](float a, float b) { return a <= b; });
}

// --- indexing ---

int FVIndex::GetReturnSize(int, unsigned char const*) { return 1; }
bool FVIndex::Process(TParticleState&, TParticleMachineState& machine)
{
    if (machine.mCount != 2)
        return false;
    // The check is unsigned, so every position that is not below the vector's width is refused.
    uint32_t const position = PositionOf(IndexOf(*machine.Arg(1)));
    if (position >= static_cast<uint32_t>(machine.Width(0)))
        return false;
    return machine.Push(machine.Arg(0)[position]);
}

int FIndex::GetReturnSize(int, unsigned char const*) { return 1; }
bool FIndex::Process(TParticleState& particle, TParticleMachineState& machine)
{
    if (machine.mCount != 2 || machine.Width(0) != 1 || machine.Width(1) != 1)
        return false;
    // The first operand says where to read: a member offset, or a negative value that names a data
    // source.
    int const base = MemberOffsetOf(*machine.Arg(0));
    uint32_t const index = IndexOf(*machine.Arg(1));
    uint32_t const position = PositionOf(index);
    if (base >= 0) {
        // The sum is done in 64 bits so a huge position cannot wrap around below the bound.
        uint64_t const at = static_cast<uint64_t>(base) + position;
        if (index < 1 || at >= static_cast<uint64_t>(particle.mFloatCount)) {
            ReportIndex(__LINE__, index, nullptr);
            return false;
        }
        return machine.Push(particle.mParticle[at]);
    }
    TParticleFunction* source = machine.mSystem ? machine.mSystem->GetDataSource(-base - 1) : nullptr;
    if (!source)
        return false;
    // The index is checked against the source's declared width before the source runs.
    if (position >= static_cast<uint32_t>(source->GetReturnSize(0, nullptr))) {
        ReportIndex(__LINE__, index, source);
        return false;
    }
    // The source runs as if it stood alone at this slot; its value is then
    // replaced by the one component.
    unsigned char const slot = machine.mTop;
    unsigned char const count = machine.mCount;
    machine.mSavedTop = slot;
    machine.mCount = 0;
    float value = 0.0f;
    // The width check also covers a source that pushed fewer floats than it declared, leaving the
    // value at 0.
    if (source->Process(particle, machine) && machine.mStack->mWidths[slot] > position)
        value = machine.mStack->mValues[machine.mStack->mOffsets[slot] + position];
    // Top, saved top and count are put back so this function's own push lands at its slot.
    machine.mTop = slot;
    machine.mSavedTop = slot;
    machine.mCount = count;
    return machine.Push(value);
}

int FNewIndex::GetReturnSize(int, unsigned char const*) { return 1; }
bool FNewIndex::Process(TParticleState& particle, TParticleMachineState& machine)
{
    if (machine.mCount != 3 || machine.Width(0) != 1 || machine.Width(1) != 1 || machine.Width(2) != 1)
        return false;
    int const base = MemberOffsetOf(*machine.Arg(0));
    // Only particle members can be written here; data sources cannot.
    if (base < 0)
        return false;
    uint32_t const index = IndexOf(*machine.Arg(1));
    uint64_t const at = static_cast<uint64_t>(base) + PositionOf(index);
    if (index < 1 || at >= static_cast<uint64_t>(particle.mFloatCount)) {
        ReportIndex(__LINE__, index, nullptr);
        return false;
    }
    float const x = *machine.Arg(2);
    // The stored value is also pushed as the result.
    particle.mParticle[at] = x;
    return machine.Push(x);
}

// --- time and life ---

int FTimeScale::GetReturnSize(int count, unsigned char const* sizes) { return SizeOf(count, sizes, 0); }
bool FTimeScale::Process(TParticleState& particle, TParticleMachineState& machine)
{
    if (machine.mCount != 1)
        return false;
    int const width = machine.Width(0);
    float* a = machine.Out();
    // The elapsed time is narrowed to float once and then applied to each component.
    float const elapsed = static_cast<float>(particle.mElapsed);
    for (int i = 0; i < width; ++i)
        a[i] = TimeScaled(a[i], elapsed);
    machine.Commit(width);
    return true;
}

int FAge::GetReturnSize(int, unsigned char const*) { return 1; }
bool FAge::Process(TParticleState& particle, TParticleMachineState& machine)
{
    // Takes no operands and pushes the particle's elapsed time.
    if (machine.mCount != 0)
        return false;
    return machine.Push(static_cast<float>(particle.mElapsed));
}

int FExpire::GetReturnSize(int, unsigned char const*) { return 1; }
bool FExpire::Process(TParticleState& particle, TParticleMachineState& machine)
{
    if (machine.mCount != 1 || machine.Width(0) != 1)
        return false;
    bool const expire = Expires(*machine.Arg(0));
    // Expiry only clears mAlive; when Expires is false the flag is left unchanged.
    if (expire)
        particle.mAlive = false;
    return machine.Push(expire ? 1.0f : 0.0f);
}

// --- vectors ---

int FVec::GetReturnSize(int, unsigned char const*) { return 1; }
bool FVec::Process(TParticleState&, TParticleMachineState& machine)
{
    int const count = machine.mCount;
    // Takes one to four operands, and the count becomes the pushed width.
    if (count == 0 || count > 4)
        return false;
    // The floats are already where the result goes.
    return machine.Push(machine.Arg(0), count);
}

int FDistance::GetReturnSize(int, unsigned char const*) { return 1; }
bool FDistance::Process(TParticleState&, TParticleMachineState& machine)
{
    if (machine.mCount != 2)
        return false;
    int const width = machine.Width(0);
    float const* a = machine.Arg(0);
    // The second point starts right after the first on the stack and is read for the first point's
    // width.
    return machine.Push(Distance(a, a + width, width));
}

int FOpenCycle::GetReturnSize(int, unsigned char const*) { return 1; }
bool FOpenCycle::Process(TParticleState&, TParticleMachineState& machine)
{
    // mCounter belongs to this function object, so one counter advances across every particle the
    // object processes.
    return Cycle(machine, mCounter, false);
}

int FClosedCycle::GetReturnSize(int, unsigned char const*) { return 1; }
bool FClosedCycle::Process(TParticleState&, TParticleMachineState& machine)
{
    return Cycle(machine, mCounter, true);
}

int FAlpha::GetReturnSize(int, unsigned char const*) { return 4; }
bool FAlpha::Process(TParticleState&, TParticleMachineState& machine)
{
    // The colour must have at least three floats; the result is always four floats wide.
    if (machine.mCount < 1 || machine.Width(0) < 3)
        return false;
    float const* colour = machine.Arg(0);
    float const result[4] = {colour[0], colour[1], colour[2], colour[machine.Width(0)]};
    return machine.Push(result, 4);
}

// --- random values ---

int FRange::GetReturnSize(int count, unsigned char const* sizes) { return SizeOf(count, sizes, 0); }
bool FRange::Process(TParticleState&, TParticleMachineState& machine)
{
    // A single operand passes this check, but Componentwise then refuses it because it needs
    // exactly two.
    if (machine.mCount == 2 && machine.Width(0) != machine.Width(1))
        return false;
    // One draw per component, in component order.
    return Componentwise(machine, [](float a, float b) { return Ranged(a, b); });
}

int FPick::GetReturnSize(int count, unsigned char const* sizes) { return SizeOf(count, sizes, 0); }
bool FPick::Process(TParticleState&, TParticleMachineState& machine)
{
    int const count = machine.mCount;
    if (count == 0)
        return false;
    // Every operand is equally likely, and the chosen one is pushed with its own width.
    int const choice = PickChoice(count);
    return machine.Push(machine.Arg(choice), machine.Width(choice));
}

// --- key frames ---

int FFade::GetReturnSize(int count, unsigned char const* sizes) { return SizeOf(count, sizes, 1); }
bool FFade::Process(TParticleState&, TParticleMachineState& machine)
{
    int const count = machine.mCount;
    if (count < 2)
        return false;
    // In place: the key frames lie after the result's floats.
    int const width = machine.Width(1);
    // The result overwrites operand 0's space at Out and takes the width of operand 1.
    Fade(count, width, [&machine](int k) { return machine.Arg(k); }, machine.Out());
    machine.Commit(width);
    return true;
}

// --- reports ---

int FDebug::GetReturnSize(int, unsigned char const*) { return 0; }
bool FDebug::Process(TParticleState&, TParticleMachineState& machine)
{
    std::string text;
    char number[64];
    for (int k = 0; k < machine.mCount; ++k) {
        text += "(";
        float const* v = machine.Arg(k);
        for (int i = 0; i < machine.Width(k); ++i) {
            // The first component has no leading comma, so a vector (1,2) prints as
            // (1.000000,2.000000).
            std::snprintf(number, sizeof number, i ? ",%f" : "%f", static_cast<double>(v[i]));
            text += number;
        }
        text += ") ";
    }
    str const message = str::getFormatted("Particle Values: %s", text.c_str());
    // The values go out as a status message and nothing is pushed, which matches a return size of
    // 0.
    TLuaParticleSystem::mFailureHandler->Status(message.c_str());
    return true;
}

// --- directions ---

int F2dRadius::GetReturnSize(int, unsigned char const*) { return 2; }
bool F2dRadius::Process(TParticleState&, TParticleMachineState& machine)
{
    int const count = machine.mCount;
    // The radius must be one float; a second operand, if given, must be two floats wide.
    if (count < 1 || machine.Width(0) != 1 || (count == 2 && machine.Width(1) != 2))
        return false;
    float result[2];
    // Only the radius shapes the result; its direction is random.
    Radius(*machine.Arg(0), result);
    return machine.Push(result, 2);
}

int F2dRotation::GetReturnSize(int, unsigned char const*) { return 2; }
bool F2dRotation::Process(TParticleState&, TParticleMachineState& machine)
{
    if (machine.mCount < 1 || machine.Width(0) != 1)
        return false;
    float result[2];
    Rotation(*machine.Arg(0), result);
    return machine.Push(result, 2);
}
