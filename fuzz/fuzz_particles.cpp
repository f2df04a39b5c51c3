// Particle descriptions: the input bytes drive a small generator of
// well-formed descriptions (constants, members, data sources, arithmetic,
// indexing, every named operator with any operand count, statements for
// both streams, late members and pool sizes), so that the compiler and the
// operator machine, not the Lua parser, meet the odd cases. Each
// description is compiled, then particles are made and advanced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nblib/platform/failure.h"
#include "nblib/render/luaparticlesystem.h"

namespace {

// Drops every failure and status report the particle system makes, so malformed descriptions pass
// without output.
class Quiet : public TFailure {
public:
    void Failure(char const*, int, char const*) override {}
    void Status(char const*) override {}
};

// A data source of three floats.
class Triple : public TParticleFunction {
public:
    // Always reports three values, which matches the three floats Process pushes onto the machine.
    int GetReturnSize(int, unsigned char const*) override { return 3; }
    bool Process(TParticleState&, TParticleMachineState& machine) override
    {
        float const v[3] = {1, 2, 3};
        return machine.Push(v, 3);
    }
};

// Case 7 picks one of these 18 names by byte and gives it 0 to 6 operands, so wrong operand counts
// reach the compiler.
char const* const kOperators[] = {"fTimeScale", "fAge",     "fPick",       "fFade",    "fOpenCycle", "fClosedCycle",
                                  "fAlpha",     "fDebug",   "fDistance",   "f2dRadius", "f2dRotation", "fVec",
                                  "fRange",     "fExpire",  "fLess",       "fLessEqual", "fGreater",   "fGreaterEqual"};
// Case 13 picks one of these 12 node kinds by byte and builds it with 0 to 4 operands.
char const* const kNodes[] = {"assign", "lt", "le", "add", "unm", "mul", "div", "sub", "index", "vindex", "newindex", "nope"};

// A stack machine over expression strings: every Step spends one byte on its choice and maybe more
// on its operands, and only statement cases append to the text.
class Generator {
public:
    Generator(uint8_t const* data, size_t size) : mData(data), mSize(size) {}

    std::string Description()
    {
        // The first byte sets the pool size to 0 to 8. Each Step takes at least one byte, so the
        // loop always ends.
        mText = "SetNumParticles(" + std::to_string(Next() % 9) + ")\n";
        while (mPos < mSize)
            Step();
        return mText;
    }

private:
    // Past the end this yields 0, so a step cut short still finishes; Number then gives "0.0".
    uint8_t Next() { return mPos < mSize ? mData[mPos++] : 0; }
    std::string Number()
    {
        // A signed byte of -7 gives -7/4 = -1 and -7&3 = 1, so the result is "-1.1"; a byte of 10
        // gives "2.2".
        int const v = static_cast<int8_t>(Next());
        return std::to_string(v / 4) + "." + std::to_string(v & 3);
    }
    std::string Pop()
    {
        // An empty stack supplies a fresh number, so every operator gets its operands.
        if (mStack.empty())
            return Number();
        std::string v = mStack.back();
        mStack.pop_back();
        return v;
    }
    void Push(std::string v)
    {
        // Values past 24 entries or of 4000 characters are dropped, which bounds the description's
        // size.
        if (mStack.size() < 24 && v.size() < 4000)
            mStack.push_back(std::move(v));
    }
    std::string Member()
    {
        static char const* const kMembers[] = {"pPosition", "pUp", "pScale", "pColor", "pFrame", "dTriple"};
        // Values 6 and 7 pick a late member. With three allocated and a next byte of 7, that is
        // "m1"; with none, it is "pScale".
        uint8_t const m = Next() % 8;
        if (m < 6)
            return kMembers[m];
        return mMembers ? "m" + std::to_string(Next() % mMembers) : "pScale";
    }
    std::string List(int n)
    {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += (i ? ", " : "") + Pop();
        return out;
    }

    void Step()
    {
        switch (Next() % 16) {
        case 0: Push(Number()); break;
        case 1: Push(Member()); break;
        case 2: Push("Vec2(" + Number() + ", " + Number() + ")"); break;
        case 3: Push("Color(" + Number() + ", " + Number() + ", " + Number() + ", " + Number() + ")"); break;
        case 4: {
            static char const kOps[] = "+-*/";
            // b is popped first, so a is the operand pushed earlier and the infix reads in push
            // order.
            std::string const b = Pop(), a = Pop();
            Push("(" + a + " " + kOps[Next() % 4] + " " + b + ")");
            break;
        }
        case 5: Push("(-" + Pop() + ")"); break;
        // Indices run from 0 to 6, past the width of any vector.
        case 6: Push("(" + Pop() + ")[" + std::to_string(Next() % 7) + "]"); break;
        case 7: {
            char const* name = kOperators[Next() % (sizeof kOperators / sizeof *kOperators)];
            Push(std::string(name) + "(" + List(Next() % 7) + ")");
            break;
        }
        case 8: mText += Member() + ":Init(" + Pop() + ")\n"; break;
        case 9: mText += Member() + ":Anim(" + Pop() + ")\n"; break;
        case 10: mText += "Init(" + Pop() + ")\n"; break;
        case 11: mText += "Anim(" + Pop() + ")\n"; break;
        case 12:
            // At most eight late members, numbered m0 upward so that Member only names ones
            // already allocated.
            if (mMembers < 8) {
                mText += "m" + std::to_string(mMembers) + " = Allocate(" + std::to_string(Next() % 6) + ")\n";
                ++mMembers;
            }
            break;
        case 13: {
            char const* node = kNodes[Next() % (sizeof kNodes / sizeof *kNodes)];
            Push("CreateValue('" + std::string(node) + "', {" + List(Next() % 5) + "})");
            break;
        }
        case 14: Push("Value(" + Pop() + ")"); break;
        case 15: mText += "SetNumParticles(" + std::to_string(Next() % 9) + ")\n"; break;
        }
    }

    uint8_t const* mData;
    size_t mSize;
    size_t mPos = 0;
    std::vector<std::string> mStack;
    std::string mText;
    int mMembers = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // The handler is set on every run. The data source is registered before Init compiles the
    // description, and the three frames advance by 0, 16 and 32.
    static Quiet quiet;
    TLuaParticleSystem::SetErrorHandler(&quiet);
    std::string const description = Generator(data, size).Description();
    Triple triple;
    TLuaParticleSystem system;
    system.RegisterDataSource("dTriple", &triple);
    system.Init(description.c_str());
    for (int frame = 0; frame < 3; ++frame) {
        system.CreateParticles(2.5f);
        system.ProcessParticles(16 * frame);
    }
    return 0;
}
