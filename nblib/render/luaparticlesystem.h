// TLuaParticleSystem: a particle effect described by a Lua script and run
// natively. The description allocates per-particle members, states how each
// is set when a particle is born (the init stream) and how it changes every
// frame (the anim stream), and defines an Update function that decides how
// many particles to create. Expressions in a description are not evaluated
// by Lua: the built-in library "particles.lua" turns them into trees, and
// CompileParam turns each tree into postfix instructions of operator
// objects (particlefunction.h).
//
// Owners create a system, register their own operators and data sources,
// call Init with the description, then Update and Draw every frame.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/particlefunction.h"
#include "nblib/script/luabind.h"

struct lua_State;
class TFailure;
class TParticleCollection;
class TParticleProgram;
class TParticleRenderer;
class TRandom;
class TScript;
class TScriptCode;

// A run of particle floats, packed in 32 bits: bits 0-15 a signed base
// (0 or more: a float offset in the particle; -k: data source k), bits
// 16-23 the size in floats.
using ParticleMember = uint32_t;

inline ParticleMember nbPackParticleMember(int base, int size)
{
    return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(base))) |
           (static_cast<uint32_t>(size & 0xFF) << 16);
}
inline int nbParticleMemberBase(ParticleMember m) { return static_cast<int16_t>(m & 0xFFFF); }
inline int nbParticleMemberSize(ParticleMember m) { return static_cast<int>((m >> 16) & 0xFF); }

class TLuaParticleSystem {
public:
    // One instruction of a stream: the operator, its operand count and the
    // compile-time operand widths (inline for up to three operands, else in
    // the system's size pool).
    struct PInstruction {
        PInstruction() : mSizes(mInlineSizes) {}
        PInstruction(PInstruction const& other) { *this = other; }
        PInstruction& operator=(PInstruction const& other);

        std::shared_ptr<TParticleFunction> mFunction;
        unsigned char* mSizes;
        unsigned char mInlineSizes[3] = {0, 0, 0};
        unsigned char mCount = 0;
    };
    using Stream = std::vector<PInstruction>;

    // Over the given renderer, or over a new T2dParticleRenderer of its own
    // when null.
    explicit TLuaParticleSystem(TParticleRenderer* renderer = nullptr);
    virtual ~TLuaParticleSystem();
    TLuaParticleSystem(TLuaParticleSystem const&) = delete;
    TLuaParticleSystem& operator=(TLuaParticleSystem const&) = delete;

    // (Re)creates the script state, its globals, the library and the
    // renderer's members; the system is empty afterwards.
    void NewScript();
    // Loads a description: Lua text, or the name of a file holding ".lua".
    // False when the file does not exist or does not compile.
    virtual bool Init(str description);
    // Runs the script's update with the elapsed seconds, then advances the
    // live particles. An update that fails is reported and not run again
    // until the next description.
    virtual void Update(int ms);
    // Draws the live particles at the offset.
    void Draw(TVec3 const& offset);

    // Adds an operator the scripts reach by name: the name must be an
    // identifier. factory is the class id (the factory's address).
    bool RegisterFunction(str name, intptr_t factory);
    // Adds a data source under a global name (not owned) and returns its
    // member base (-1, -2, ...); 0 when it cannot be added.
    int RegisterDataSource(str name, TParticleFunction* source);
    // A new operator of the registered name; empty (with an alert) when
    // there is none.
    std::shared_ptr<TParticleFunction> GetParticleFunction(str name);
    // Data source number (from 0); null when there is none.
    TParticleFunction* GetDataSource(int number) const;

    ParticleMember Allocate(unsigned char n);
    void AccumulateInitStream();
    void AccumulateAnimStream();

    void CreateParticles(float n);
    void ProcessParticles(int ms);
    // Refuses a negative count and one above kMaxParticles.
    void SetNumParticles(int n);
    unsigned int GetParticleCount() const;
    void SetDone() { mDone = true; }
    bool IsDone() const { return mDone; }
    void SetTexture(str name);
    void SetRendererOption1(char const* name, float a);
    void SetRendererOption2(char const* name, float a, float b);
    void SetRendererOption3(char const* name, float a, float b, float c);
    void SetRendererOption4(char const* name, float a, float b, float c, float d);

    // Script functions taking their arguments from the Lua stack.
    int CompileParam(lua_State* L);
    int GetParticleMemberParts(lua_State* L);
    int LuaAllocate(lua_State* L);

    // --- Read by owners and tests ---
    TParticleRenderer* GetRenderer() const { return mRenderer; }
    TParticleCollection* GetParticles() const { return mParticles; }
    TScript* GetScript() const { return mScript; }
    Stream const& GetInitStream() const { return mInitStream; }
    Stream const& GetAnimStream() const { return mAnimStream; }
    str const& GetFolder() const { return mFolder; }
    int GetParticleSize() const { return mParticleSize; }
    int GetSizePoolUsed() const { return mSizePoolUsed; }
    float GetCreateBalance() const { return mCreateBalance; }
    int GetUpdateId() const { return mUpdateId; }
    float mDrawAlpha = 1.0f;

    // The streams run compiled where they can (particleprogram.h); with
    // interpret set they always run through the operator objects, as
    // RunStream does. For tests and benchmarks that compare the two.
    void SetInterpretOnly(bool interpret) { mInterpretOnly = interpret; }
    // The compiled form of the anim or init stream as the next run uses it;
    // null when that stream runs interpreted.
    TParticleProgram const* GetCompiledStream(bool anim);

    // Runs a stream on one particle; false when an operator stopped it.
    static bool RunStream(Stream const& stream, TParticleState& particle, TParticleMachineState& machine);
    // The text of the script's update call: "Update(%f);" or "Update%d(%f);".
    static str UpdateCall(int updateId, int ms);

    // The generator every random operator draws from.
    static TRandom& GetRandom();
    // Receives index reports (Failure) and fDebug output (Status).
    static TFailure* mFailureHandler;
    static TFailure mDefaultFailureHandler;
    static void SetErrorHandler(TFailure* handler);

    static constexpr int kMaxParticles = 100000;
    static constexpr int kSizePoolBytes = 1024;

private:
    bool OneScript() const { return mOneScript; }
    void BindMembers();
    // Runs a chunk of the program's own in the state.
    void RunChunk(char const* bytes, size_t size, char const* name);
    // Sets up the per-run particle view: member offsets and float count.
    void PrepareState(TParticleState& state) const;
    // Compiles an operator node: the operands, then the instruction.
    int CompileNode(lua_State* L, str name, int operands);
    // Drops what the statement being compiled appended and raises a script
    // error with the message (does not return).
    int CompileError(lua_State* L, char const* message);

    bool mOwnsRenderer = false;
    TParticleRenderer* mRenderer = nullptr;
    TParticleCollection* mParticles = nullptr;
    TScript* mScript = nullptr;
    bool mOneScript = false;
    int mUpdateId = 0;
    std::shared_ptr<TScriptCode> mScriptCode;
    str mFolder;
    float* mParticleData = nullptr;
    int mParticleSize = 0;
    std::vector<unsigned char> mMemberSizes;
    std::vector<TParticleFunction*> mDataSources;
    std::map<str, intptr_t> mFunctions;
    unsigned char mSizePool[kSizePoolBytes] = {};
    int mSizePoolUsed = 0;
    Stream mInitStream;
    Stream mAnimStream;
    Stream mPendingStream;
    // The streams' compiled forms, made again when a stream or the particle
    // size changed.
    std::unique_ptr<TParticleProgram> mInitProgram;
    std::unique_ptr<TParticleProgram> mAnimProgram;
    bool mInitProgramStale = true;
    bool mAnimProgramStale = true;
    bool mInterpretOnly = false;
    bool mDone = false;
    // Set when the description's Update failed: it is not called again
    // until the next description, so the report is made once.
    bool mUpdateFailed = false;
    float mCreateBalance = 0.0f;
    TLuaBindings mBindings;
    TLuaBindings mUpdateBindings;
};
