/*
 * Runs particle effects described in Lua. Each system owns a Lua state, or in one-script mode
 * shares one with the other systems, and loads into it the built-in particle library and the
 * renderer's init string, with its own methods bound as Lua globals. A description calls
 * CompileParam, which appends postfix instructions to the pending stream. AccumulateInitStream and
 * AccumulateAnimStream then move them into the init or anim stream, and GetCompiledStream turns
 * each of those into a TParticleProgram; RunStream interprets a stream when no program can be
 * compiled. CreateParticles runs the init stream on particles taken from the pool, and Update
 * calls the script's Update and then runs the anim stream over every live particle, retiring those
 * it marks dead. The expected order is construction, Init, then Update and Draw each frame;
 * members should be allocated before SetNumParticles, because a later Allocate rebuilds the pool.
 */
#include "nblib/render/luaparticlesystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "nblib/assets/assetmap.h"
#include "nblib/base/config.h"
#include "nblib/base/debug.h"
#include "nblib/base/random.h"
#include "nblib/files/file.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/lua/lualib.h"
#include "nblib/platform/failure.h"
#include "nblib/render/particlecollection.h"
#include "nblib/render/particleprogram.h"
#include "nblib/render/particlerenderer.h"
#include "nblib/render/texture.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/script/scriptcode.h"
#include "nblib/store/machineid.h"

// The particle library, compiled at build time.
extern unsigned char const gparticles[];
extern unsigned int const gparticlesSize;

TFailure TLuaParticleSystem::mDefaultFailureHandler;
// Points at the default handler until SetErrorHandler is given another one; passing null puts the
// default back.
TFailure* TLuaParticleSystem::mFailureHandler = &TLuaParticleSystem::mDefaultFailureHandler;

namespace {

// Shared by every system: the random generator, and in one-script mode the
// script state and the numbering of the update functions.
TRandom* gRandom = nullptr;
// Counts the systems alive; the last one destroyed deletes the generator, and the next system to
// be built seeds a fresh one.
int gRandomCount = 0;
TScript* gScript = nullptr;
// Counts the systems sharing gScript. The last one to drop it deletes the state, while any other
// only removes its own Update<n> global.
int gScriptUseCount = 0;
// Gives each one-script system a distinct number, so each keeps its own Update<n> global in the
// shared state.
int gUpdateCount = 0;

// Name of a global table whose identity marks member boxes: IsMember compares a userdata's
// metatable with it by raw equality.
char const kMemberMT[] = "ParticleMemberMT";

// The operators that the library's metamethods name.
struct NamedOperator {
    char const* name;
    TParticleFunctionFactory factory;
};
// These go into mFunctions only, with no Lua wrapper, because the library's metamethods reach them
// by name. kScriptOperators also get a global Lua function each; fLess and fLessEqual share their
// factories with lt and le.
NamedOperator const kMetaOperators[] = {
    {"assign", &FAssignDynamicCreate}, {"lt", &FLtDynamicCreate},         {"le", &FLeDynamicCreate},
    {"add", &FAddDynamicCreate},       {"unm", &FUnmDynamicCreate},       {"mul", &FMulDynamicCreate},
    {"div", &FDivDynamicCreate},       {"sub", &FSubDynamicCreate},       {"index", &FIndexDynamicCreate},
    {"vindex", &FVIndexDynamicCreate}, {"newindex", &FNewIndexDynamicCreate},
};
// The operators scripts call by name.
NamedOperator const kScriptOperators[] = {
    {"fTimeScale", &FTimeScaleDynamicCreate},   {"fAge", &FAgeDynamicCreate},
    {"fPick", &FPickDynamicCreate},             {"fFade", &FFadeDynamicCreate},
    {"fOpenCycle", &FOpenCycleDynamicCreate},   {"fClosedCycle", &FClosedCycleDynamicCreate},
    {"fAlpha", &FAlphaDynamicCreate},           {"fDebug", &FDebugDynamicCreate},
    {"fDistance", &FDistanceDynamicCreate},     {"f2dRadius", &F2dRadiusDynamicCreate},
    {"f2dRotation", &F2dRotationDynamicCreate}, {"fVec", &FVecDynamicCreate},
    {"fRange", &FRangeDynamicCreate},           {"fExpire", &FExpireDynamicCreate},
    {"fLess", &FLtDynamicCreate},               {"fLessEqual", &FLeDynamicCreate},
};

int RandomRange(int low, int high) { return TLuaParticleSystem::GetRandom().RandRange(low, high); }
float RandomFloat() { return TLuaParticleSystem::GetRandom().RandFloat(); }

// Names that are pasted into Lua source must be plain identifiers.
bool IsIdentifier(str const& name)
{
    // Example: "fAge" and "_x1" pass, while "2d", "a b" and "" fail. A digit is accepted only
    // after the first character.
    unsigned int const n = name.length();
    if (n == 0)
        return false;
    for (unsigned int i = 0; i < n; ++i) {
        unsigned char const c = static_cast<unsigned char>(name[i]);
        bool const letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

void PushGlobal(lua_State* L, char const* name)
{
    // A raw lookup, so no metamethod on the globals table can answer in its place.
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// A member box: a userdata holding the packed member, with the member
// metatable.
void PushMember(lua_State* L, ParticleMember member)
{
    // The packed member is stored as the box's pointer value, and ToMember reads it back with the
    // reverse casts. Every box gets the same metatable, which is what IsMember tests for.
    lua_newuserdatabox(L, reinterpret_cast<void*>(static_cast<uintptr_t>(member)));
    PushGlobal(L, kMemberMT);
    lua_setmetatable(L, -2);
}

// True when the value at index is a member box of this state.
bool IsMember(lua_State* L, int index)
{
    // lua_getmetatable pushes nothing when it fails, so the pop of 2 below happens only after both
    // tables have been pushed.
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return false;
    PushGlobal(L, kMemberMT);
    bool const same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

ParticleMember ToMember(lua_State* L, int index)
{
    return static_cast<ParticleMember>(reinterpret_cast<uintptr_t>(lua_touserdata(L, index)));
}

// An operand size from the compiler's size list: 0 to 255.
unsigned char SizeByte(double n)
{
    // Example: 300 becomes 255 and -4 becomes 0, so the value always fits a size byte.
    int const size = LuaBind::ToInt(n);
    return static_cast<unsigned char>(std::clamp(size, 0, 255));
}

}  // namespace

TLuaParticleSystem::PInstruction& TLuaParticleSystem::PInstruction::operator=(PInstruction const& other)
{
    mFunction = other.mFunction;
    std::memcpy(mInlineSizes, other.mInlineSizes, sizeof mInlineSizes);
    // mSizes points either at the instruction's own inline array or into mSizePool. Copying a
    // pointer to the other object's inline array would leave this copy reading that object's
    // bytes, so the pointer is aimed at this copy's inline array instead.
    mSizes = other.mSizes == other.mInlineSizes ? mInlineSizes : other.mSizes;
    mCount = other.mCount;
    return *this;
}

TRandom& TLuaParticleSystem::GetRandom()
{
    // The generator is created on first use and seeded with the four words of a freshly generated
    // GUID.
    if (!gRandom) {
        uint32_t guid[4] = {0, 0, 0, 0};
        nbGenerateGUID(guid);
        unsigned long const words[4] = {guid[0], guid[1], guid[2], guid[3]};
        gRandom = new TRandom;
        gRandom->SeedArray(words, 4);
    }
    return *gRandom;
}

void TLuaParticleSystem::SetErrorHandler(TFailure* handler)
{
    mFailureHandler = handler ? handler : &mDefaultFailureHandler;
}

TLuaParticleSystem::TLuaParticleSystem(TParticleRenderer* renderer)
{
    mOneScript = TConfig::IsEnabled(TConfig::kLpsOneScript);
    // With no renderer given, the system makes a T2dParticleRenderer and deletes it itself.
    mOwnsRenderer = renderer == nullptr;
    mRenderer = renderer ? renderer : new T2dParticleRenderer;
    mParticles = new TParticleCollection;
    ++gRandomCount;
    GetRandom();
    if (mOneScript)
        mUpdateId = ++gUpdateCount;
    NewScript();
}

TLuaParticleSystem::~TLuaParticleSystem()
{
    // The globals that call this system go first, while the state lives.
    mBindings.RemoveAll();
    // Both sets of bindings are Lua globals that call into this object, so they are removed before
    // the state can be deleted or left behind to the other users.
    mUpdateBindings.RemoveAll();
    if (--gRandomCount == 0) {
        delete gRandom;
        gRandom = nullptr;
    }
    // In one-script mode the last user deletes the shared state. Any other user only clears its
    // Update<n> global; a threshold of 0 makes Lua 5.0 collect at once, and 20 then sets the
    // threshold back.
    if (mOneScript && mScript) {
        if (--gScriptUseCount == 0) {
            delete gScript;
            gScript = nullptr;
        } else {
            lua_State* L = mScript->GetState();
            str const name = str::getFormatted("Update%d", mUpdateId);
            lua_pushlstring(L, name.c_str(), name.length());
            lua_pushnil(L);
            lua_settable(L, LUA_GLOBALSINDEX);
            lua_setgcthreshold(L, 0);
            lua_setgcthreshold(L, 20);
        }
    } else {
        // Without one-script mode the state belongs to this system alone.
        delete mScript;
    }
    mScript = nullptr;
    mInitStream.clear();
    mAnimStream.clear();
    mPendingStream.clear();
    delete mParticles;
    delete[] mParticleData;
    if (mOwnsRenderer)
        delete mRenderer;
}

void TLuaParticleSystem::NewScript()
{
    // A new script invalidates everything built for the previous description: streams, data
    // sources, members, the particle pool and the shared size pool.
    mInitStream.clear();
    mAnimStream.clear();
    mPendingStream.clear();
    mInitProgramStale = mAnimProgramStale = true;
    mDataSources.clear();
    mMemberSizes.clear();
    mParticles->Reset();
    delete[] mParticleData;
    mParticleData = nullptr;
    mSizePoolUsed = 0;
    mBindings.RemoveAll();
    mUpdateBindings.RemoveAll();

    bool fresh = false;
    // The shared state is reused. The use count goes up only when this system was not already on
    // it, so a second NewScript does not count it twice.
    if (mOneScript && gScript) {
        if (mScript != gScript) {
            mScript = gScript;
            ++gScriptUseCount;
        }
    } else {
        // A new state gets the math library (settop drops what luaopen_math leaves on the stack),
        // the member metatable global and the two random functions. In one-script mode, when no
        // shared state exists yet, this one becomes it.
        delete mScript;
        mScript = new TScript(nullptr);
        lua_State* L = mScript->GetState();
        int const top = lua_gettop(L);
        luaopen_math(L);
        lua_settop(L, top);
        lua_pushstring(L, kMemberMT);
        lua_newtable(L);
        lua_settable(L, LUA_GLOBALSINDEX);
        LuaBind::Register(L, "RandomRange", &RandomRange);
        LuaBind::Register(L, "RandomFloat", &RandomFloat);
        if (mOneScript) {
            gScript = mScript;
            ++gScriptUseCount;
        }
        fresh = true;
    }

    for (NamedOperator const& op : kMetaOperators)
        mFunctions[str(op.name)] = nbParticleClassId(op.factory);
    // Each system fills its own mFunctions, while in a shared state the Lua wrappers are simply
    // defined again with the same text.
    for (NamedOperator const& op : kScriptOperators)
        RegisterFunction(str(op.name), nbParticleClassId(op.factory));
    // In a shared state these globals now call the most recent system, which is why Update binds
    // CreateParticles and Done again every frame.
    BindMembers();

    // The library runs once per state. The renderer's string runs on every NewScript, after
    // mParticleSize is reset, so any members it allocates start at offset 0.
    if (fresh)
        RunChunk(reinterpret_cast<char const*>(gparticles), gparticlesSize, "particles.lua");
    mParticleSize = 0;
    str const members = mRenderer->GetLuaInitString();
    RunChunk(members.c_str(), members.length(), "TLuaParticleSystem ParticleRenderer init string");
}

void TLuaParticleSystem::BindMembers()
{
    lua_State* L = mScript->GetState();
    mBindings.Register(L, "SetRendererOption1", this, &TLuaParticleSystem::SetRendererOption1);
    mBindings.Register(L, "SetRendererOption2", this, &TLuaParticleSystem::SetRendererOption2);
    mBindings.Register(L, "SetRendererOption3", this, &TLuaParticleSystem::SetRendererOption3);
    mBindings.Register(L, "SetRendererOption4", this, &TLuaParticleSystem::SetRendererOption4);
    mBindings.Register(L, "SetNumParticles", this, &TLuaParticleSystem::SetNumParticles);
    mBindings.Register(L, "_SetTexture", this, &TLuaParticleSystem::SetTexture);
    mBindings.Register(L, "CreateParticles", this, &TLuaParticleSystem::CreateParticles);
    mBindings.Register(L, "Allocate", this, &TLuaParticleSystem::LuaAllocate);
    mBindings.Register(L, "CompileParam", this, &TLuaParticleSystem::CompileParam);
    mBindings.Register(L, "GetParticleMemberParts", this, &TLuaParticleSystem::GetParticleMemberParts);
    mBindings.Register(L, "GetParticleCount", this, &TLuaParticleSystem::GetParticleCount);
    mBindings.Register(L, "AccumulateInitStream", this, &TLuaParticleSystem::AccumulateInitStream);
    mBindings.Register(L, "AccumulateAnimStream", this, &TLuaParticleSystem::AccumulateAnimStream);
    mBindings.Register(L, "Done", this, &TLuaParticleSystem::SetDone);
}

void TLuaParticleSystem::RunChunk(char const* bytes, size_t size, char const* name)
{
    lua_State* L = mScript->GetState();
    int const top = lua_gettop(L);
    // A chunk that fails to load is reported through Alert with Lua's message. Either way the
    // stack is restored to its earlier height.
    if (luaL_loadbuffer(L, bytes, size, name) == 0)
        mScript->RunFunction(0, 0);
    else
        mScript->Alert(nbLuaToStr(L, -1));
    lua_settop(L, top);
}

bool TLuaParticleSystem::Init(str description)
{
    mCreateBalance = 0.0f;
    // A description containing ".lua" is taken as a file name, and any other text is run as Lua
    // source.
    if (description.find(".lua") == str::npos) {
        mScript->DoLuaString(description);
    } else {
        if (!TFile::Exists(description))
            return false;
        unsigned int const slash = description.find('/', str::kBackward);
        // Example: "fx/smoke.lua" gives the folder "fx/", and a name without a slash gives an
        // empty folder; the folder is searched first, then assets/ and assets/fx/.
        mFolder = slash == str::npos ? str() : description.substr(0, static_cast<int>(slash) + 1);
        mScriptCode = TScriptCode::Get(description, mFolder + "?;assets/?;assets/fx/?", nullptr);
        if (!mScriptCode)
            return false;
        RunChunk(mScriptCode->GetCode(), mScriptCode->GetSize(), description.c_str());
    }
    // The next description loaded into the shared state replaces the global Update, so this
    // system's Update is kept under its own number.
    if (mOneScript) {
        // This system's Update survives the next description loaded into
        // the shared state.
        lua_State* L = mScript->GetState();
        str const name = str::getFormatted("Update%d", mUpdateId);
        lua_pushlstring(L, name.c_str(), name.length());
        PushGlobal(L, "Update");
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    // Reloading clears both flags, so an Update that failed earlier is called again.
    mDone = false;
    mUpdateFailed = false;
    return true;
}

str TLuaParticleSystem::UpdateCall(int updateId, int ms)
{
    double const seconds = ms / 1000.0;
    // Example: updateId 3 and ms 16 give "Update3(0.016000);", and updateId 0 gives
    // "Update(0.016000);".
    return updateId ? str::getFormatted("Update%d(%f);", updateId, seconds) : str::getFormatted("Update(%f);", seconds);
}

void TLuaParticleSystem::Update(int ms)
{
    lua_State* L = mScript->GetState();
    int const top = lua_gettop(L);
    if (mOneScript) {
        // Another system sharing the state may have bound these globals since the last frame, so
        // they are taken back for the length of this Update call.
        mUpdateBindings.RemoveAll();
        mUpdateBindings.Register(L, "CreateParticles", this, &TLuaParticleSystem::CreateParticles);
        mUpdateBindings.Register(L, "Done", this, &TLuaParticleSystem::SetDone);
    }
    // The call UpdateCall spells, made directly: the same function and the
    // same number, without compiling text every frame.
    if (!mUpdateFailed) {
        if (mOneScript) {
            char name[32];
            std::snprintf(name, sizeof name, "Update%d", mUpdateId);
            PushGlobal(L, name);
        } else {
            PushGlobal(L, "Update");
        }
        lua_pushnumber(L, ms / 1000.0);
        // After a failed Update the script is no longer called until Init runs again, but the
        // particles keep being processed below.
        mUpdateFailed = mScript->RunFunction(1, 0) != 0;
    }
    lua_settop(L, top);
    ProcessParticles(ms);
}

void TLuaParticleSystem::Draw(TVec3 const& offset)
{
    // The renderer reads its own members from every particle.
    if (mParticles->GetCount() > 0 && mParticles->GetFloatsPerParticle() >= mRenderer->GetPrototypeParticleSize())
        mRenderer->Draw(offset, mDrawAlpha, mParticles->GetLive(), mParticles->GetPoolSize());
}

// --- Operators and data sources ---

bool TLuaParticleSystem::RegisterFunction(str name, intptr_t factory)
{
    // The name is pasted into Lua source below, so only a plain identifier is accepted, and a zero
    // factory is refused as well.
    if (!IsIdentifier(name) || factory == 0) {
        WriteDbg("RegisterFunction: '%s' is not an identifier with a factory", name.c_str());
        return false;
    }
    mFunctions[name] = factory;
    // Example: "fAge" defines function fAge(...) return CreateValue('fAge',arg); end, which passes
    // Lua 5.0's vararg table on.
    mScript->DoLuaString(
        str::getFormatted("function %s(...) return CreateValue('%s',arg); end", name.c_str(), name.c_str()));
    return true;
}

int TLuaParticleSystem::RegisterDataSource(str name, TParticleFunction* source)
{
    // The cap keeps the negative bases at or above -32767, inside the int16_t base that
    // FGetParticleParam is given.
    if (!source || name.length() == 0 || mDataSources.size() >= 32767)
        return 0;
    mDataSources.push_back(source);
    // Data sources are numbered downwards: the first one gets -1, the second -2, and so on.
    int const base = -static_cast<int>(mDataSources.size());
    int const size = std::clamp(source->GetReturnSize(0, nullptr), 0, 255);
    source->mName = name;
    lua_State* L = mScript->GetState();
    lua_pushlstring(L, name.c_str(), name.length());
    // The global named after the source holds a member box carrying that negative base and the
    // clamped return size.
    PushMember(L, nbPackParticleMember(base, size));
    lua_settable(L, LUA_GLOBALSINDEX);
    return base;
}

std::shared_ptr<TParticleFunction> TLuaParticleSystem::GetParticleFunction(str name)
{
    auto const found = mFunctions.find(name);
    if (found == mFunctions.end()) {
        mScript->Alert(str::getFormatted("Type not found: %s", name.c_str()));
        return nullptr;
    }
    // The stored id is turned back into its factory, and the new function is handed to a
    // shared_ptr. An unknown name alerts and yields null.
    return std::shared_ptr<TParticleFunction>(nbParticleFactory(found->second)());
}

TParticleFunction* TLuaParticleSystem::GetDataSource(int number) const
{
    // The argument is a zero-based index in registration order, so a negative base is refused with
    // null.
    if (number < 0 || number >= static_cast<int>(mDataSources.size()))
        return nullptr;
    return mDataSources[static_cast<size_t>(number)];
}

// --- Members ---

ParticleMember TLuaParticleSystem::Allocate(unsigned char n)
{
    // Example: with 250 floats used, asking for 6 would reach 256, so the empty member (0, 0)
    // comes back. LuaAllocate reports the same limits as Lua errors.
    if (mParticleSize + n > 255 || mMemberSizes.size() >= 255)
        return nbPackParticleMember(0, 0);
    ParticleMember const member = nbPackParticleMember(mParticleSize, n);
    mParticleSize += n;
    mMemberSizes.push_back(n);
    // A pool sized before this member existed is made again with room for
    // it; its particles would otherwise overlap.
    if (n > 0 && mParticles->GetPoolSize() > 0)
        SetNumParticles(mParticles->GetPoolSize());
    return member;
}

int TLuaParticleSystem::LuaAllocate(lua_State* L)
{
    int const n = LuaBind::ToInt(lua_tonumber(L, 1));
    // Negative counts are refused here, before the cast to unsigned char could wrap them.
    if (n < 0 || mParticleSize + n > 255)
        return luaL_error(L, "Allocate: a particle holds at most 255 floats");
    if (mMemberSizes.size() >= 255)
        return luaL_error(L, "Allocate: a particle holds at most 255 members");
    PushMember(L, Allocate(static_cast<unsigned char>(n)));
    return 1;
}

int TLuaParticleSystem::GetParticleMemberParts(lua_State* L)
{
    if (!IsMember(L, 1))
        return luaL_error(L, "GetParticleMemberParts: not a particle member");
    ParticleMember const member = ToMember(L, 1);
    lua_pushnumber(L, nbParticleMemberBase(member));
    lua_pushnumber(L, nbParticleMemberSize(member));
    return 2;
}

void TLuaParticleSystem::AccumulateInitStream()
{
    // The pending statement moves into the init stream, and the stale flag makes GetCompiledStream
    // compile it again.
    mInitStream.insert(mInitStream.end(), mPendingStream.begin(), mPendingStream.end());
    mPendingStream.clear();
    mInitProgramStale = true;
}

void TLuaParticleSystem::AccumulateAnimStream()
{
    // The same move, into the animation stream.
    mAnimStream.insert(mAnimStream.end(), mPendingStream.begin(), mPendingStream.end());
    mPendingStream.clear();
    mAnimProgramStale = true;
}

// --- The compiler ---

int TLuaParticleSystem::CompileError(lua_State* L, char const* message)
{
    // Whatever the current statement had appended is dropped before the error leaves.
    mPendingStream.clear();
    return luaL_error(L, "%s", message);
}

int TLuaParticleSystem::CompileParam(lua_State* L)
{
    // A script error anywhere in a statement (they travel as exceptions)
    // drops what the statement appended so far.
    struct PendingGuard {
        Stream& pending;
        // Counts the exceptions already in flight on entry, so the destructor can tell whether it
        // is being unwound by a new one.
        int const exceptions = std::uncaught_exceptions();
        ~PendingGuard()
        {
            if (std::uncaught_exceptions() > exceptions)
                pending.clear();
        }
    } guard{mPendingStream};
    // Only the argument stays on the stack, at index 1; everything pushed afterwards starts at
    // index 2.
    lua_settop(L, 1);
    switch (lua_type(L, 1)) {
    case LUA_TTABLE: {
        // A table counts as numeric when every entry from 1 to n is a number. An empty table
        // counts as numeric too.
        int const n = lua_getn(L, 1);
        bool numeric = true;
        for (int i = 1; i <= n && numeric; ++i) {
            lua_rawgeti(L, 1, i);
            numeric = lua_isnumber(L, -1) != 0;
            lua_pop(L, 1);
        }
        lua_pushstring(L, "cmd");
        lua_rawget(L, 1);
        bool const hasCmd = !lua_isnil(L, -1);
        str name = lua_isstring(L, -1) ? nbLuaToStr(L, -1) : str();
        lua_pop(L, 1);
        // Example: {cmd="fAge", params={...}} compiles "fAge" with its params, while {m, 2}, where
        // m is a member, compiles as fVec with the table itself as operands. A non-string cmd also
        // falls to fVec.
        if (hasCmd || !numeric) {
            if (name.length() == 0) {
                // A plain list with something other than numbers in it.
                name = "fVec";
                lua_pushvalue(L, 1);
            } else {
                lua_pushstring(L, "params");
                lua_rawget(L, 1);
            }
            return CompileNode(L, name, lua_gettop(L));
        }
        float v[4] = {0, 0, 0, 0};
        for (int i = 0; i < n && i < 4; ++i) {
            lua_rawgeti(L, 1, i + 1);
            v[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        std::shared_ptr<TParticleFunction> push;
        // Example: {1, 2, 3} pushes a TVec3 and reports size 3. Lists of 0, 1 or more than 4
        // numbers fall to the final branch, which appends nothing and returns nothing to Lua.
        if (n == 2)
            push = std::make_shared<FPush<TVec2>>(TVec2(v[0], v[1]));
        else if (n == 3)
            push = std::make_shared<FPush<TVec3>>(TVec3(v[0], v[1], v[2]));
        else if (n == 4)
            push = std::make_shared<FPush<TVec4>>(TVec4(v[0], v[1], v[2], v[3]));
        else
            return 0;
        PInstruction instruction;
        instruction.mFunction = push;
        mPendingStream.push_back(instruction);
        lua_pushnumber(L, n);
        return 1;
    }
    case LUA_TNUMBER: {
        PInstruction instruction;
        // A number becomes a constant float push of size 1.
        instruction.mFunction = std::make_shared<FPush<float>>(static_cast<float>(lua_tonumber(L, 1)));
        mPendingStream.push_back(instruction);
        lua_pushnumber(L, 1);
        return 1;
    }
    case LUA_TUSERDATA:
        if (IsMember(L, 1)) {
            ParticleMember const member = ToMember(L, 1);
            int const base = nbParticleMemberBase(member);
            int const size = nbParticleMemberSize(member);
            PInstruction instruction;
            instruction.mFunction =
                std::make_shared<FGetParticleParam>(static_cast<int16_t>(base), static_cast<unsigned char>(size));
            // The base's low byte and the size are also kept in the inline sizes. A data source's
            // base of -1 is stored as 255.
            instruction.mInlineSizes[0] = static_cast<unsigned char>(base & 0xFF);
            instruction.mInlineSizes[1] = static_cast<unsigned char>(size);
            mPendingStream.push_back(instruction);
            lua_pushnumber(L, size);
            return 1;
        }
        break;
    default:
        break;
    }
    // Any other value compiles to nothing and reports size 0.
    lua_pushnumber(L, 0);
    return 1;
}

int TLuaParticleSystem::CompileNode(lua_State* L, str name, int operands)
{
    // Missing or non-table operands are replaced in place by an empty table, so the operator gets
    // 0 operands.
    if (!lua_istable(L, operands)) {
        lua_newtable(L);
        lua_replace(L, operands);
    }
    int const count = lua_getn(L, operands);
    if (count > 255)
        return CompileError(L, "a particle operator takes at most 255 operands");
    // The stream length before any operand is compiled, so a failed operator can take its operands
    // back as well.
    size_t const mark = mPendingStream.size();

    // The operands first (postfix order), then the operator.
    PushGlobal(L, "CompileParameters");
    lua_pushvalue(L, operands);
    // CompileParameters runs with the operands, and its one result is read below as the list of
    // operand sizes when it is a table.
    lua_call(L, 1, 1);
    int const sizes = lua_gettop(L);

    std::shared_ptr<TParticleFunction> function = GetParticleFunction(name);
    if (!function) {
        // Nothing to run: the operands are taken back as well.
        mPendingStream.resize(mark);
        lua_pushnumber(L, 0);
        return 1;
    }
    PInstruction instruction;
    instruction.mFunction = function;
    instruction.mCount = static_cast<unsigned char>(count);
    // Up to 3 sizes fit in the instruction itself; more are taken from mSizePool, which NewScript
    // empties and which is shared by every operator of the description.
    if (count > 3) {
        if (mSizePoolUsed + count > kSizePoolBytes)
            return CompileError(L, "the description's operators have too many operands in all");
        instruction.mSizes = mSizePool + mSizePoolUsed;
        mSizePoolUsed += count;
    }
    bool const haveSizes = lua_istable(L, sizes);
    for (int i = 0; i < count; ++i) {
        double size = 0;
        if (haveSizes) {
            lua_rawgeti(L, sizes, i + 1);
            size = lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
        // A size the list does not give is read as 0.
        instruction.mSizes[i] = SizeByte(size);
    }
    // The operator reports its own result size from the operand sizes, and that size is what goes
    // back to the Lua compiler.
    int const result = function->GetReturnSize(count, instruction.mSizes) & 0xFF;
    mPendingStream.push_back(instruction);
    lua_pushnumber(L, result);
    return 1;
}

// --- Particles ---

void TLuaParticleSystem::PrepareState(TParticleState& state) const
{
    int const count = static_cast<int>(std::min<size_t>(mMemberSizes.size(), 255));
    state.mMemberSizes = mMemberSizes.data();
    state.mMemberOffsets[0] = 0;
    // The offsets are running sums of the sizes: sizes {3, 1, 4} give offsets 0, 3, 4 and 8.
    for (int i = 0; i < count; ++i)
        state.mMemberOffsets[i + 1] = state.mMemberOffsets[i] + mMemberSizes[static_cast<size_t>(i)];
    state.mMemberCount = count;
    state.mCapacity = 256;
    // A program never covers more floats than a particle of the current pool holds.
    state.mFloatCount = std::min(state.mMemberOffsets[count], mParticles->GetFloatsPerParticle());
}

bool TLuaParticleSystem::RunStream(Stream const& stream, TParticleState& particle, TParticleMachineState& machine)
{
    machine.mTop = 0;
    machine.mSavedTop = 0;
    machine.mCount = 0;
    for (PInstruction const& instruction : stream) {
        // An operand that compiled to nothing leaves too few values: the
        // instruction must not reach below the stack.
        if (instruction.mCount > machine.mSavedTop)
            return false;
        // Each instruction takes its operands from the top of the stack. Example: with 3 values
        // and mCount 2, mTop becomes 1, and Process leaves the new top there.
        machine.mTop = static_cast<unsigned char>(machine.mSavedTop - instruction.mCount);
        machine.mCount = instruction.mCount;
        // A failing instruction ends the stream for this particle only.
        if (!instruction.mFunction->Process(particle, machine))
            return false;
        machine.mSavedTop = machine.mTop;
    }
    return true;
}

TParticleProgram const* TLuaParticleSystem::GetCompiledStream(bool anim)
{
    // In interpret-only mode no program is built, and both streams always go through RunStream.
    if (mInterpretOnly)
        return nullptr;
    std::unique_ptr<TParticleProgram>& program = anim ? mAnimProgram : mInitProgram;
    bool& stale = anim ? mAnimProgramStale : mInitProgramStale;
    TParticleState state;
    PrepareState(state);
    if (!program)
        program = std::make_unique<TParticleProgram>();
    // The program is compiled again when its stream has changed or the particle layout now covers
    // a different number of floats. A failed compile yields null, and the caller interprets the
    // stream instead.
    if (stale || program->GetFloatCount() != state.mFloatCount) {
        program->Compile(anim ? mAnimStream : mInitStream, state.mFloatCount);
        stale = false;
    }
    return program->IsCompiled() ? program.get() : nullptr;
}

void TLuaParticleSystem::CreateParticles(float n)
{
    // A system without a pool, or a non-finite count, creates nothing and leaves the balance as it
    // was.
    if (mParticles->GetPoolSize() == 0 || !std::isfinite(n))
        return;
    // Fractional requests add up, and a particle is made whenever the balance is positive.
    // Example: 2.5 from a balance of 0 makes 3 particles and leaves -0.5; the next 0.4 then makes
    // none.
    mCreateBalance += n;
    if (!(mCreateBalance > 0))
        return;
    TParticleStack stack;
    stack.Clear();
    TParticleState state;
    PrepareState(state);
    state.mElapsed = 0;
    TParticleMachineState machine;
    machine.mSystem = this;
    machine.mStack = &stack;
    int const floats = mParticles->GetFloatsPerParticle();
    // Every particle starts at zero, overlaid by the renderer's prototype values, cut to the
    // floats a particle holds.
    int const prototype = std::min(mRenderer->GetPrototypeParticleSize(), floats);
    float const* values = mRenderer->GetPrototypeParticle();
    TParticleProgram const* program = GetCompiledStream(false);
    while (mCreateBalance > 0) {
        mCreateBalance -= 1.0f;
        float* particle = mParticles->FirstFree();
        // A full pool ends the loop, and the balance left over carries on to the next call.
        if (!particle)
            break;
        std::memset(particle, 0, static_cast<size_t>(floats) * sizeof(float));
        if (prototype > 0)
            std::memcpy(particle, values, static_cast<size_t>(prototype) * sizeof(float));
        state.mParticle = particle;
        state.mAlive = true;
        if (program)
            program->Run(state, stack);
        else
            RunStream(mInitStream, state, machine);
        mParticles->MakeFirstFreeLive();
    }
}

void TLuaParticleSystem::ProcessParticles(int ms)
{
    if (mParticles->GetCount() == 0)
        return;
    TParticleStack stack;
    stack.Clear();
    TParticleState state;
    PrepareState(state);
    // A negative frame time runs the streams with 0 elapsed.
    state.mElapsed = ms > 0 ? static_cast<unsigned int>(ms) : 0u;
    TParticleMachineState machine;
    machine.mSystem = this;
    machine.mStack = &stack;
    TParticleProgram const* program = GetCompiledStream(true);
    std::list<float*> const& live = mParticles->GetLive();
    TParticlePrefetch ahead(live, mParticles->GetFloatsPerParticle());
    for (auto it = live.begin(); it != live.end();) {
        ahead.Step();
        state.mParticle = *it;
        state.mAlive = true;
        if (program)
            program->Run(state, stack);
        else
            RunStream(mAnimStream, state, machine);
        // Retire gives the iterator after the retired particle, so the walk goes on without
        // skipping.
        it = state.mAlive ? std::next(it) : mParticles->Retire(it);
    }
}

void TLuaParticleSystem::SetNumParticles(int n)
{
    // A count out of range is refused with an alert, and the current pool and its particles stay.
    if (n < 0 || n > kMaxParticles) {
        mScript->Alert(str::getFormatted("SetNumParticles: %d particles refused; the pool stays", n));
        return;
    }
    // The collection is reset before the float block it was given is freed.
    mParticles->Reset();
    delete[] mParticleData;
    mParticleData = nullptr;
    size_t const floats = static_cast<size_t>(n) * static_cast<size_t>(mParticleSize);
    // The block is zero-filled; zero particles or a layout of zero floats leaves no block at all.
    if (floats > 0)
        mParticleData = new float[floats]();
    mParticles->InitNumParticles(n, mParticleSize, mParticleData);
}

unsigned int TLuaParticleSystem::GetParticleCount() const
{
    return static_cast<unsigned int>(mParticles->GetCount());
}

void TLuaParticleSystem::SetTexture(str name)
{
    // A name from a description stays inside the description's folder.
    if (!nbIsContainedName(name))
        return;
    // The name as given, else beside the description. A file that is there
    // but does not load is reported under its own name.
    str const inFolder = mFolder + name;
    // Example: for "spark.png" with folder "fx/", "fx/spark.png" is used only when "spark.png"
    // itself does not exist and "fx/spark.png" does.
    str const chosen = !TAssetMap::Exists(name) && TAssetMap::Exists(inFolder) ? inFolder : name;
    TAssetMap assets;
    assets.SetAutoLoad(true);
    std::shared_ptr<TTexture> texture = assets.GetTexture(chosen);
    // A texture that does not load leaves the renderer's current one in place.
    if (texture)
        mRenderer->SetTexture(texture);
}

// Shorter option forms pad the missing values with zeros.
void TLuaParticleSystem::SetRendererOption1(char const* name, float a) { SetRendererOption4(name, a, 0, 0, 0); }
void TLuaParticleSystem::SetRendererOption2(char const* name, float a, float b)
{
    SetRendererOption4(name, a, b, 0, 0);
}
void TLuaParticleSystem::SetRendererOption3(char const* name, float a, float b, float c)
{
    SetRendererOption4(name, a, b, c, 0);
}
void TLuaParticleSystem::SetRendererOption4(char const* name, float a, float b, float c, float d)
{
    float const values[4] = {a, b, c, d};
    // A null name is passed on as an empty string.
    mRenderer->SetRendererOption(str(name ? name : ""), values);
}
