#include "nblib/render/particleprogram.h"

#include <typeinfo>

// A step's operands are references: the base in the high 16 bits, the float
// offset in the low 16.
namespace {

enum EBase : uint32_t { kStack = 0, kParticle = 1, kConstant = 2, kAge = 3 };

constexpr uint32_t Ref(EBase base, int offset) { return (static_cast<uint32_t>(base) << 16) | static_cast<uint32_t>(offset); }
constexpr EBase BaseOf(uint32_t ref) { return static_cast<EBase>(ref >> 16); }
constexpr int OffsetOf(uint32_t ref) { return static_cast<int>(ref & 0xFFFF); }

}  // namespace

enum class TParticleProgram::EStep : uint8_t {
    kCopy,    // a's floats into the stack at out
    kAssign,  // a's floats into the particle at out
    kAdd,
    kSub,
    kMul,
    kDiv,
    kUnm,
    kTimeScale,
    kLt,
    kLe,
    kExpire,
    kVIndex,
    kDistance,
    kOpenCycle,
    kClosedCycle,
    kAlpha,
    kRange,
    kPick,
    kFade,
    kRadius,
    kRotation,
};

// Follows the stream as the run loop would, slot by slot, with every width
// and offset known, and writes the steps.
class TParticleProgramCompiler {
public:
    using EStep = TParticleProgram::EStep;
    using Step = TParticleProgram::Step;
    enum EOutcome { kGoOn, kStop, kRefuse };

    TParticleProgramCompiler(TParticleProgram& program, int floatCount) : mProgram(program), mFloatCount(floatCount)
    {
    }

    EOutcome Add(TLuaParticleSystem::PInstruction const& instruction)
    {
        int const count = instruction.mCount;
        if (count > mSavedTop)
            return kStop;
        mTop = mSavedTop - count;
        mCount = count;
        TParticleFunction* function = instruction.mFunction.get();
        if (!function)
            return kRefuse;
        return Operator(*function);
    }

private:
    EOutcome Operator(TParticleFunction& f)
    {
        std::type_info const& type = typeid(f);
        int const count = mCount;
        if (type == typeid(FPush<float>))
            return Constant(static_cast<FPush<float>&>(f).GetValue(), 1);
        if (type == typeid(FPush<TVec2>))
            return Constant(static_cast<FPush<TVec2>&>(f).GetValue().x, 2);
        if (type == typeid(FPush<TVec3>))
            return Constant(static_cast<FPush<TVec3>&>(f).GetValue().x, 3);
        if (type == typeid(FPush<TVec4>))
            return Constant(static_cast<FPush<TVec4>&>(f).GetValue().x, 4);
        if (type == typeid(FGetParticleParam)) {
            auto const& get = static_cast<FGetParticleParam&>(f);
            int const index = get.GetIndex(), width = get.GetWidth();
            if (index < 0 || width == 0)
                return kRefuse;
            if (index + width > mFloatCount || !Room(width))
                return kStop;
            return Slot(width, Ref(kParticle, index));
        }
        if (type == typeid(FAssign))
            return Assign();
        if (type == typeid(FAdd) || type == typeid(FSub)) {
            if (count != 2)
                return kStop;
            if (Width(1) < Width(0))
                return kRefuse;
            Emit(type == typeid(FAdd) ? EStep::kAdd : EStep::kSub, Width(0), Operand(0), Operand(1));
            return Result(Width(0));
        }
        if (type == typeid(FMul) || type == typeid(FDiv)) {
            if (count != 2 || Width(1) != 1)
                return kStop;
            Emit(type == typeid(FMul) ? EStep::kMul : EStep::kDiv, Width(0), Operand(0), Operand(1));
            return Result(Width(0));
        }
        if (type == typeid(FUnm) || type == typeid(FTimeScale)) {
            if (count != 1)
                return kStop;
            Emit(type == typeid(FUnm) ? EStep::kUnm : EStep::kTimeScale, Width(0), Operand(0));
            return Result(Width(0));
        }
        if (type == typeid(FLt) || type == typeid(FLe)) {
            if (count != 2 || Width(0) != 1 || Width(1) != 1 || !Room(1))
                return kStop;
            Emit(type == typeid(FLt) ? EStep::kLt : EStep::kLe, 1, Operand(0), Operand(1));
            return Result(1);
        }
        if (type == typeid(FAge)) {
            // The elapsed time is one value for the whole run.
            if (count != 0 || !Room(1))
                return kStop;
            return Slot(1, Ref(kAge, 0));
        }
        if (type == typeid(FExpire)) {
            if (count != 1 || Width(0) != 1)
                return kStop;
            Emit(EStep::kExpire, 1, Operand(0));
            return Room(1) ? Result(1) : kStop;
        }
        if (type == typeid(FVIndex)) {
            if (count != 2 || !Room(1))
                return kStop;
            // The index is tested on every particle.
            Emit(EStep::kVIndex, Width(0), Operand(0), Operand(1));
            return Result(1);
        }
        if (type == typeid(FVec)) {
            // The operands' floats, back to back in the stack, are the value.
            if (count == 0 || count > 4 || !Room(count))
                return kStop;
            for (int k = 0; k < count; ++k)
                Materialise(mTop + k);
            return Slot(count);
        }
        if (type == typeid(FDistance)) {
            if (count != 2 || !Room(1))
                return kStop;
            if (Width(1) < Width(0))
                return kRefuse;
            Emit(EStep::kDistance, Width(0), Operand(0), Operand(1));
            return Result(1);
        }
        if (type == typeid(FOpenCycle) || type == typeid(FClosedCycle)) {
            if (count != 3 || Width(0) != Width(1))
                return kStop;
            bool const open = type == typeid(FOpenCycle);
            Step& step = Emit(open ? EStep::kOpenCycle : EStep::kClosedCycle, 1, Operand(0), Operand(1), Operand(2));
            step.counter = open ? &static_cast<FOpenCycle&>(f).mCounter : &static_cast<FClosedCycle&>(f).mCounter;
            // The counter moves even when the value finds no room.
            return Room(1) ? Result(1) : kStop;
        }
        if (type == typeid(FAlpha)) {
            if (count < 1 || Width(0) < 3)
                return kStop;
            // The alpha is the float after the colour: with one operand that
            // is whatever the stack held there.
            if (count < 2)
                return kRefuse;
            if (!Room(4))
                return kStop;
            Emit(EStep::kAlpha, 4, Operand(0), Operand(1));
            return Result(4);
        }
        if (type == typeid(FRange)) {
            if (count != 2 || Width(0) != Width(1))
                return kStop;
            Emit(EStep::kRange, Width(0), Operand(0), Operand(1));
            return Result(Width(0));
        }
        if (type == typeid(FPick)) {
            if (count == 0)
                return kStop;
            for (int k = 1; k < count; ++k)
                if (Width(k) != Width(0))
                    return kRefuse;
            List(EStep::kPick, Width(0));
            return Result(Width(0));
        }
        if (type == typeid(FFade)) {
            if (count < 2)
                return kStop;
            // Every key value is read for the first one's width.
            for (int k = 1; k < count; k += 2)
                if (Width(k) < Width(1))
                    return kRefuse;
            List(EStep::kFade, Width(1));
            return Result(Width(1));
        }
        if (type == typeid(F2dRadius)) {
            if (count < 1 || Width(0) != 1 || (count == 2 && Width(1) != 2))
                return kStop;
            // The draw is made even when the value finds no room.
            Emit(EStep::kRadius, 2, Operand(0));
            return Room(2) ? Result(2) : kStop;
        }
        if (type == typeid(F2dRotation)) {
            if (count < 1 || Width(0) != 1 || !Room(2))
                return kStop;
            Emit(EStep::kRotation, 2, Operand(0));
            return Result(2);
        }
        return kRefuse;
    }

    // value, member offset, member width: the offset must be a constant.
    EOutcome Assign()
    {
        if (mCount != 3)
            return kStop;
        if (!mIsConstant[mTop + 1])
            return kRefuse;
        int const offset = nbParticle::MemberOffsetOf(mConstantValue[mTop + 1]);
        int const width = Width(0);
        if (offset < 0 || offset + width > mFloatCount)
            return kStop;
        // Values still read from the particle are taken now where the write
        // reaches them: they are the particle as it was before it.
        bool taken = false;
        for (int slot = 0; slot < mTop; ++slot) {
            if (Overlaps(mRefs[slot], mWidths[slot], offset, width)) {
                Materialise(slot);
                taken = true;
            }
        }
        // A value computed by the last step for this assignment alone is
        // computed straight into the particle, when no operand of the step
        // would be overwritten before it is read.
        int const producer = mProducer[mTop];
        if (!taken && producer >= 0 && producer + 1 == static_cast<int>(mProgram.mSteps.size()) &&
            WritesSafely(offset, width)) {
            mProgram.mSteps[static_cast<size_t>(producer)].out = Ref(kParticle, offset);
        } else {
            if (Overlaps(mRefs[mTop], width, offset, width))
                Materialise(mTop);
            Step& step = Emit(EStep::kAssign, static_cast<uint8_t>(width), Operand(0));
            step.out = Ref(kParticle, offset);
        }
        mSavedTop = mTop;
        return kGoOn;
    }

    // True when a value of width floats at ref is read from the particle
    // floats offset to offset + count - 1.
    static bool Overlaps(uint32_t ref, int width, int offset, int count)
    {
        if (BaseOf(ref) != kParticle)
            return false;
        int const from = OffsetOf(ref);
        return from < offset + count && offset < from + width;
    }

    // Whether the last step may write its result to the particle floats
    // offset onward: every operand it reads from there starts exactly
    // there, so that component i of each is read before component i is
    // written.
    bool WritesSafely(int offset, int width) const
    {
        EStep const code = mProgram.mSteps.back().code;
        if (code == EStep::kCopy || code == EStep::kAssign)
            return false;
        for (int k = 0; k < mLastCount; ++k) {
            uint32_t const ref = mLastOperands[k];
            if (Overlaps(ref, mLastWidths[k], offset, width) && OffsetOf(ref) != offset)
                return false;
        }
        return true;
    }

    EOutcome Constant(float const& first, int width)
    {
        if (!Room(width))
            return kStop;
        size_t const at = mProgram.mConstants.size();
        if (at + static_cast<size_t>(width) > 0xFFFF)
            return kRefuse;
        float const* values = &first;
        mProgram.mConstants.insert(mProgram.mConstants.end(), values, values + width);
        EOutcome const outcome = Slot(width, Ref(kConstant, static_cast<int>(at)));
        mIsConstant[mTop] = true;
        mConstantValue[mTop] = first;
        return outcome;
    }

    int Width(int k) const { return mWidths[mTop + k]; }
    uint32_t Operand(int k) const { return mRefs[mTop + k]; }
    // The run loop's test before a push at the current slot.
    bool Room(int width) const
    {
        return mTop < TParticleStack::kSlots && width <= 255 && mOffsets[mTop] + width <= TParticleStack::kFloats;
    }

    // The result of the last step goes into slot mTop.
    EOutcome Result(int width)
    {
        EOutcome const outcome = Slot(width);
        mProducer[mTop] = static_cast<int>(mProgram.mSteps.size()) - 1;
        return outcome;
    }

    // The result of the instruction goes into slot mTop: in the stack unless
    // a reference is given.
    EOutcome Slot(int width, uint32_t ref = ~0u)
    {
        if (width <= 0 || width > 255)
            return kRefuse;
        int const slot = mTop;
        mWidths[slot] = static_cast<unsigned char>(width);
        mOffsets[slot + 1] = mOffsets[slot] + width;
        mRefs[slot] = ref == ~0u ? Ref(kStack, mOffsets[slot]) : ref;
        mIsConstant[slot] = false;
        mProducer[slot] = -1;
        mSavedTop = slot + 1;
        return kGoOn;
    }

    // A value still read from elsewhere is copied to its own stack floats.
    void Materialise(int slot)
    {
        if (BaseOf(mRefs[slot]) == kStack)
            return;
        Step& step = Emit(EStep::kCopy, mWidths[slot], mRefs[slot]);
        step.out = Ref(kStack, mOffsets[slot]);
        mRefs[slot] = Ref(kStack, mOffsets[slot]);
    }

    Step& Emit(EStep code, int width, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0)
    {
        Step step{};
        step.code = code;
        step.width = static_cast<uint8_t>(width);
        step.count = static_cast<uint8_t>(mCount);
        step.out = Ref(kStack, mOffsets[mTop]);
        step.a = a;
        step.b = b;
        step.c = c;
        mProgram.mSteps.push_back(step);
        // What the step reads, for WritesSafely.
        mLastCount = mCount;
        for (int k = 0; k < mCount; ++k) {
            mLastOperands[k] = Operand(k);
            mLastWidths[k] = Width(k);
        }
        return mProgram.mSteps.back();
    }

    // A step over all the operands of the instruction.
    void List(EStep code, int width)
    {
        Step& step = Emit(code, width);
        step.list = static_cast<uint32_t>(mProgram.mLists.size());
        for (int k = 0; k < mCount; ++k)
            mProgram.mLists.push_back(Operand(k));
    }

    TParticleProgram& mProgram;
    int const mFloatCount;
    unsigned char mWidths[TParticleStack::kSlots + 1] = {};
    int mOffsets[TParticleStack::kSlots + 2] = {};
    uint32_t mRefs[TParticleStack::kSlots + 1] = {};
    bool mIsConstant[TParticleStack::kSlots + 1] = {};
    float mConstantValue[TParticleStack::kSlots + 1] = {};
    // The step whose result a slot holds in the stack, or -1.
    int mProducer[TParticleStack::kSlots + 1] = {};
    // The operands of the last step emitted for an instruction.
    uint32_t mLastOperands[TParticleStack::kSlots + 1] = {};
    int mLastWidths[TParticleStack::kSlots + 1] = {};
    int mLastCount = 0;
    int mSavedTop = 0;
    int mTop = 0;
    int mCount = 0;
};

void TParticleProgram::Clear()
{
    mSteps.clear();
    mLists.clear();
    mConstants.clear();
    mFloatCount = -1;
    mCompiled = false;
    mStops = false;
}

bool TParticleProgram::Compile(TLuaParticleSystem::Stream const& stream, int floatCount)
{
    Clear();
    TParticleProgramCompiler compiler(*this, floatCount);
    for (TLuaParticleSystem::PInstruction const& instruction : stream) {
        TParticleProgramCompiler::EOutcome const outcome = compiler.Add(instruction);
        if (outcome == TParticleProgramCompiler::kRefuse) {
            Clear();
            mFloatCount = floatCount;
            return false;
        }
        if (outcome == TParticleProgramCompiler::kStop) {
            mStops = true;
            break;
        }
    }
    mFloatCount = floatCount;
    mCompiled = true;
    return true;
}

// out[i] = op(a[i], b[i]) over the step's width, component by component.
template <class At, class Op>
inline void TParticleProgram::Pairwise(Step const& step, At const& at, float* out, Op op)
{
    float const* a = at(step.a);
    float const* b = at(step.b);
    for (int i = 0; i < step.width; ++i)
        out[i] = op(a[i], b[i]);
}

bool TParticleProgram::Run(TParticleState& particle, TParticleStack& stack) const
{
    float* const values = stack.mValues;
    float age = static_cast<float>(particle.mElapsed);
    float* const bases[4] = {values, particle.mParticle, const_cast<float*>(mConstants.data()), &age};
    auto at = [&bases](uint32_t ref) { return bases[ref >> 16] + (ref & 0xFFFF); };
    using namespace nbParticle;
    for (Step const& step : mSteps) {
        int const width = step.width;
        float* const out = at(step.out);
        // A result is written in place over its first operand: component i
        // of every operand is read before component i of the result.
        switch (step.code) {
        case EStep::kCopy:
        case EStep::kAssign: {
            float const* a = at(step.a);
            for (int i = 0; i < width; ++i)
                out[i] = a[i];
            break;
        }
        case EStep::kAdd:
            Pairwise(step, at, out, [](float a, float b) { return a + b; });
            break;
        case EStep::kSub:
            Pairwise(step, at, out, [](float a, float b) { return a - b; });
            break;
        case EStep::kMul: {
            float const* a = at(step.a);
            float const s = *at(step.b);
            for (int i = 0; i < width; ++i)
                out[i] = a[i] * s;
            break;
        }
        case EStep::kDiv: {
            float const* a = at(step.a);
            float const s = *at(step.b);
            for (int i = 0; i < width; ++i)
                out[i] = a[i] / s;
            break;
        }
        case EStep::kUnm: {
            float const* a = at(step.a);
            for (int i = 0; i < width; ++i)
                out[i] = -a[i];
            break;
        }
        case EStep::kTimeScale: {
            float const* a = at(step.a);
            for (int i = 0; i < width; ++i)
                out[i] = TimeScaled(a[i], age);
            break;
        }
        case EStep::kLt:
            *out = *at(step.a) < *at(step.b) ? 1.0f : 0.0f;
            break;
        case EStep::kLe:
            *out = *at(step.a) <= *at(step.b) ? 1.0f : 0.0f;
            break;
        case EStep::kExpire: {
            bool const expire = Expires(*at(step.a));
            if (expire)
                particle.mAlive = false;
            *out = expire ? 1.0f : 0.0f;
            break;
        }
        case EStep::kVIndex: {
            uint32_t const position = PositionOf(IndexOf(*at(step.b)));
            if (position >= static_cast<uint32_t>(width))
                return false;
            *out = at(step.a)[position];
            break;
        }
        case EStep::kDistance:
            *out = Distance(at(step.a), at(step.b), width);
            break;
        case EStep::kOpenCycle:
        case EStep::kClosedCycle:
            *out = CycleStep(*at(step.a), *at(step.b), *at(step.c), *step.counter, step.code == EStep::kClosedCycle);
            break;
        case EStep::kAlpha: {
            float const* colour = at(step.a);
            float const result[4] = {colour[0], colour[1], colour[2], *at(step.b)};
            for (int i = 0; i < 4; ++i)
                out[i] = result[i];
            break;
        }
        case EStep::kRange:
            // One draw per component, in component order.
            Pairwise(step, at, out, [](float a, float b) { return Ranged(a, b); });
            break;
        case EStep::kPick: {
            float const* chosen = at(mLists[step.list + static_cast<uint32_t>(PickChoice(step.count))]);
            for (int i = 0; i < width; ++i)
                out[i] = chosen[i];
            break;
        }
        case EStep::kFade: {
            uint32_t const* refs = &mLists[step.list];
            Fade(step.count, width, [&at, refs](int k) { return at(refs[k]); }, out);
            break;
        }
        case EStep::kRadius:
        case EStep::kRotation: {
            float result[2];
            if (step.code == EStep::kRadius)
                Radius(*at(step.a), result);
            else
                Rotation(*at(step.a), result);
            out[0] = result[0];
            out[1] = result[1];
            break;
        }
        }
    }
    return !mStops;
}
