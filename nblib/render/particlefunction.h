// The particle operators: the small stack machine that runs a compiled
// particle description on one particle at a time. A stream is a postfix list
// of operator objects; every operator takes its operands from the operand
// stack and leaves at most one value in their place.
//
// Operators are made by name through their factories (`FAddDynamicCreate`
// and so on); the address of the factory is the class id. Owners add their
// own operators and data sources by deriving from TParticleFunction and
// keeping the same contract: read the operands at slot mTop, push one value
// with TParticleMachineState::Push, return false on bad operands.
#pragma once

#include <cstdint>

#include "nblib/base/str.h"
#include "nblib/base/vec.h"

class TLuaParticleSystem;
class TParticleFunction;

using TParticleFunctionFactory = TParticleFunction* (*)();

// The particle being processed.
struct TParticleState {
    float* mParticle = nullptr;
    unsigned char const* mMemberSizes = nullptr;
    // Offset of each member's first float; the entry at the member count is
    // the sum of all member sizes.
    int mMemberOffsets[256] = {};
    int mMemberCount = 0;
    int mCapacity = 0;
    // The floats this particle really has: the member total, cut to the
    // pool's floats per particle when the description allocated members
    // after it sized the pool. Every read and write of the particle stays
    // below it.
    int mFloatCount = 0;
    // Milliseconds of the current advance; 0 while a new particle is made.
    unsigned int mElapsed = 0;
    // Cleared by fExpire; the particle is retired after the anim pass.
    bool mAlive = true;
};

// The operand stack: at most 255 values of one or more floats, each stored
// right after the previous one, in 1020 floats. Spare floats follow, always
// zero or old values, so that a second operand read for the first operand's
// width never reads outside the storage.
struct TParticleStack {
    static constexpr int kSlots = 255;
    static constexpr int kFloats = 1020;
    static constexpr int kSpare = 256;

    float mValues[kFloats + kSpare];
    unsigned char mWidths[kSlots + 1];
    int mOffsets[kSlots + 1];
    int mDepth;
    int mCapacity;

    // Empty, every float zero: done once per run of the machine.
    void Clear();
};

// The evaluation state of one stream run.
struct TParticleMachineState {
    TLuaParticleSystem* mSystem = nullptr;
    TParticleStack* mStack = nullptr;
    // On entry to an operator the slot of its first operand; after a push
    // the new depth.
    unsigned char mTop = 0;
    // The depth before the current instruction.
    unsigned char mSavedTop = 0;
    // The operand count of the current instruction.
    unsigned char mCount = 0;

    // Operand k (from 0) of the running instruction: its floats and width.
    float* Arg(int k) const { return &mStack->mValues[mStack->mOffsets[mTop + k]]; }
    int Width(int k) const { return mStack->mWidths[mTop + k]; }
    // Writes a value of width floats into slot mTop and moves mTop and
    // mSavedTop past it. False, with nothing written, when the stack has no
    // room for it. The value may overlap the operands.
    bool Push(float const* values, int width)
    {
        if (!HasRoom(width))
            return false;
        float* out = Out();
        // A plain loop: values are one to four floats as a rule, too few to
        // pay for a library call. Overlapping operands lie after out.
        if (reinterpret_cast<uintptr_t>(values) >= reinterpret_cast<uintptr_t>(out)) {
            for (int i = 0; i < width; ++i)
                out[i] = values[i];
        } else {
            for (int i = width; i-- > 0;)
                out[i] = values[i];
        }
        Commit(width);
        return true;
    }
    bool Push(float value)
    {
        if (!HasRoom(1))
            return false;
        *Out() = value;
        Commit(1);
        return true;
    }

    // A result made in place: written at Out() (over the operands, which
    // an operator may read as it goes as long as it reads float i of an
    // operand before it writes float i of the result), then committed.
    // An operator with at least one operand always has room for a result no
    // wider than its operands.
    float* Out() const { return &mStack->mValues[mStack->mOffsets[mTop]]; }
    bool HasRoom(int width) const
    {
        return mTop < TParticleStack::kSlots && width >= 0 && width <= 255 &&
               mStack->mOffsets[mTop] + width <= TParticleStack::kFloats;
    }
    void Commit(int width)
    {
        int const slot = mTop;
        mStack->mWidths[slot] = static_cast<unsigned char>(width);
        mStack->mOffsets[slot + 1] = mStack->mOffsets[slot] + width;
        mStack->mDepth = slot + 1;
        mTop = static_cast<unsigned char>(slot + 1);
        mSavedTop = mTop;
    }
};

class TParticleFunction {
public:
    TParticleFunction() = default;
    virtual ~TParticleFunction() = default;
    TParticleFunction(TParticleFunction const&) = delete;
    TParticleFunction& operator=(TParticleFunction const&) = delete;

    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TParticleFunction::ClassId); }
    virtual char const* GetTypeName() const { return "TParticleFunction"; }
    virtual bool IsKindOf(intptr_t id) const { return id == ClassId(); }

    // A hook for operators that need per-frame set-up; nothing calls it yet.
    virtual void InitFrame() {}
    // The width of the result for the given operand widths (compile time).
    virtual int GetReturnSize(int count, unsigned char const* sizes) = 0;
    // Evaluates; false stops the stream for this particle in this run.
    virtual bool Process(TParticleState& particle, TParticleMachineState& machine) = 0;

    // The script name of a data source.
    str mName;
};

// The constants the compiler emits: 1, 2, 3 or 4 floats.
template <class T>
class FPush : public TParticleFunction {
public:
    static constexpr int kWidth = sizeof(T) / sizeof(float);
    explicit FPush(T const& value) : mValue(value) {}
    int GetReturnSize(int, unsigned char const*) override { return kWidth; }
    bool Process(TParticleState&, TParticleMachineState& machine) override
    {
        return machine.Push(reinterpret_cast<float const*>(&mValue), kWidth);
    }
    T const& GetValue() const { return mValue; }

private:
    T mValue;
};

// A particle member (index 0 or more: float offset in the particle) or a
// data source (index -k: the k-th registered source runs in its place).
class FGetParticleParam : public TParticleFunction {
public:
    FGetParticleParam(int16_t index, unsigned char width) : mIndex(index), mWidth(width) {}
    int GetReturnSize(int, unsigned char const*) override { return mWidth; }
    bool Process(TParticleState& particle, TParticleMachineState& machine) override;
    int16_t GetIndex() const { return mIndex; }
    unsigned char GetWidth() const { return mWidth; }

private:
    int16_t mIndex;
    unsigned char mWidth;
};

// Declares an operator class that is made by name, with its factory and
// class identity; the declaration goes on with the class's own members.
#define NB_PARTICLE_OPERATOR(Name)                                                                  \
    TParticleFunction* Name##DynamicCreate();                                                      \
    class Name : public TParticleFunction {                                                        \
    public:                                                                                        \
        static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&Name##DynamicCreate); }     \
        char const* GetTypeName() const override { return #Name; }                                 \
        bool IsKindOf(intptr_t id) const override { return id == ClassId() || TParticleFunction::IsKindOf(id); } \
        int GetReturnSize(int count, unsigned char const* sizes) override;                         \
        bool Process(TParticleState& particle, TParticleMachineState& machine) override;

NB_PARTICLE_OPERATOR(FAssign) };
NB_PARTICLE_OPERATOR(FAdd) };
NB_PARTICLE_OPERATOR(FSub) };
NB_PARTICLE_OPERATOR(FMul) };
NB_PARTICLE_OPERATOR(FDiv) };
NB_PARTICLE_OPERATOR(FUnm) };
NB_PARTICLE_OPERATOR(FLt) };
NB_PARTICLE_OPERATOR(FLe) };
NB_PARTICLE_OPERATOR(FVIndex) };
NB_PARTICLE_OPERATOR(FIndex) };
NB_PARTICLE_OPERATOR(FNewIndex) };
NB_PARTICLE_OPERATOR(FTimeScale) };
NB_PARTICLE_OPERATOR(FAge) };
NB_PARTICLE_OPERATOR(FExpire) };
NB_PARTICLE_OPERATOR(FVec) };
NB_PARTICLE_OPERATOR(FDistance) };
NB_PARTICLE_OPERATOR(FOpenCycle)
    uint32_t mCounter = 0;
};
NB_PARTICLE_OPERATOR(FClosedCycle)
    uint32_t mCounter = 0;
};
NB_PARTICLE_OPERATOR(FAlpha) };
NB_PARTICLE_OPERATOR(FRange) };
NB_PARTICLE_OPERATOR(FPick) };
NB_PARTICLE_OPERATOR(FFade) };
NB_PARTICLE_OPERATOR(FDebug) };
NB_PARTICLE_OPERATOR(F2dRadius) };
NB_PARTICLE_OPERATOR(F2dRotation) };

// The arithmetic of the operators, shared with the compiled streams
// (particleprogram.h) so that both give the same floats.
namespace nbParticle {

// A uniform float in [0, 1) from one draw of the shared generator.
float UnitFloat();
// An operand used as an index: negative gives 0, fractions are cut, large
// values hold at the top of the unsigned range.
uint32_t IndexOf(float value);
// A member offset taken from an operand: truncated, saturating.
int MemberOffsetOf(float value);
// Position of a 1-based index in unsigned 32-bit arithmetic: 0 gives the
// largest position.
inline uint32_t PositionOf(uint32_t index) { return index - 1u; }

inline float TimeScaled(float a, float elapsed) { return a * elapsed / 1000.0f; }
inline float Ranged(float a, float b) { return a + (b - a) * UnitFloat(); }
// fExpire's test: NaN counts as non-zero.
inline bool Expires(float c) { return !(c == 0.0f); }
// fDistance: differences and squares in single precision, the sum and the
// root in double.
float Distance(float const* a, float const* b, int width);
// The next step of a cycle from a towards b; the counter advances and
// starts again at the period.
float CycleStep(float a, float b, float period, uint32_t& counter, bool closed);
// fPick's choice among count operands: two draws.
int PickChoice(int count);
// f2dRadius: a point at distance r in a random direction (one draw).
void Radius(float r, float* out);
// f2dRotation: the unit direction of an angle in radians.
void Rotation(float angle, float* out);

// fFade over count operands (t, V0, D1, V1, ...), each reached through
// arg(k), into width floats at result. The key frames may lie after the
// result's floats: float i of each is read before float i of the result is
// written.
template <class Arg>
void Fade(int count, int width, Arg arg, float* result)
{
    float const t = *arg(0);
    float r = (t > 0.0f) ? t : 0.0f;  // negative and NaN give 0
    int k = 1;
    float duration = count > 2 ? *arg(2) : 0.0f;
    // A list that ends with a duration holds its last value.
    if (count >= 3 && r >= duration) {
        while (k + 2 < count) {
            duration = *arg(k + 1);
            if (r < duration)
                break;
            r -= duration;
            k += 2;
        }
    }
    float const* from = arg(k);
    if (k + 2 < count) {
        float const* to = arg(k + 2);
        float const f = r / duration;
        for (int i = 0; i < width; ++i)
            result[i] = from[i] + (to[i] - from[i]) * f;
    } else {
        for (int i = 0; i < width; ++i)
            result[i] = from[i];
    }
}

}  // namespace nbParticle

// The class id of an operator factory, and the factory of a class id.
inline intptr_t nbParticleClassId(TParticleFunctionFactory factory) { return reinterpret_cast<intptr_t>(factory); }
inline TParticleFunctionFactory nbParticleFactory(intptr_t classId)
{
    return reinterpret_cast<TParticleFunctionFactory>(classId);
}
