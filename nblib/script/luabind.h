// Binding program objects to scripts. A bound global is a C closure over a
// record of the target object and operation; its dispatcher, generated per
// signature, converts the Lua arguments to the parameter types and the
// result back. The conversions are fixed here once for every script.
//
// Objects that die before their state hold their globals in a TLuaBindings:
// its destruction removes them, and a copy of such a function that a script
// kept does nothing (and says so on the debug output) instead of calling a
// dead object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "nblib/base/str.h"
#include "nblib/lua/lua.h"

class TLuaTable;
class TMessage;

namespace LuaBind {

template <class T>
struct TypeWrapper {};

// Parameter conversions. Missing arguments read as nil; no type is tested.
str Get(TypeWrapper<str>, lua_State* L, int index);
char const* Get(TypeWrapper<char const*>, lua_State* L, int index);
int Get(TypeWrapper<int>, lua_State* L, int index);
unsigned int Get(TypeWrapper<unsigned int>, lua_State* L, int index);
unsigned char Get(TypeWrapper<unsigned char>, lua_State* L, int index);
float Get(TypeWrapper<float>, lua_State* L, int index);
bool Get(TypeWrapper<bool>, lua_State* L, int index);
// A new handle over the argument, deleted by the script at its next run.
TLuaTable* Get(TypeWrapper<TLuaTable*>, lua_State* L, int index);
// The message of a message object; null for nil or any other value.
TMessage* Get(TypeWrapper<TMessage*>, lua_State* L, int index);

// Number conversions that never overflow: truncation toward zero, held at
// the type's ends, NaN giving 0.
int ToInt(double n);
unsigned int ToUnsigned(double n);
// The low 8 bits of the truncated number.
unsigned char ToByte(double n);

// Result conversions.
void Push(lua_State* L, bool value);
void Push(lua_State* L, int value);
void Push(lua_State* L, unsigned int value);
void Push(lua_State* L, unsigned char value);
void Push(lua_State* L, float value);
void Push(lua_State* L, str const& value);
// A new message object that owns the message (null is boxed too).
void Push(lua_State* L, TMessage* message);

// True while a bound operation runs: table arguments handed to it must not
// be released by a nested script run it makes.
bool InBoundCall();

// Owners of bindings: 0 is an owner that lives as long as its states.
uint64_t NewOwner();
void EndOwner(uint64_t owner);
bool IsOwnerAlive(uint64_t owner);

namespace detail {

constexpr uint32_t kRecordTag = 0x4E42424Eu;

// The head of every binding record.
struct RecordHead {
    uint32_t tag = kRecordTag;
    uint64_t owner = 0;
};

// Counts the bound operations in progress (also when a script error unwinds
// through one).
struct BoundCall {
    BoundCall();
    ~BoundCall();
};

// Called instead of a dead object's operation: reports and returns nothing.
int DeadCall(lua_State* L);
// Stores the closure on the stack top (the record and the name are its
// upvalues) in the globals under the name.
void StoreGlobal(lua_State* L, char const* name, lua_CFunction dispatch);

template <class T>
using Arg = std::remove_cv_t<std::remove_reference_t<T>>;

template <class R, class... A, class Call, size_t... I>
int Invoke(lua_State* L, Call&& call, std::index_sequence<I...>)
{
    if constexpr (sizeof...(A) == 1 && (std::is_same_v<Arg<A>, lua_State*> && ...)) {
        static_assert(std::is_same_v<R, int>, "a raw operation returns its result count");
        return call(L);
    } else if constexpr (std::is_void_v<R>) {
        call(Get(TypeWrapper<Arg<A>>{}, L, static_cast<int>(I) + 1)...);
        return 0;
    } else {
        Push(L, static_cast<Arg<R>>(call(Get(TypeWrapper<Arg<A>>{}, L, static_cast<int>(I) + 1)...)));
        return 1;
    }
}

template <class C, class F, class R, class... A>
struct MemberBinding {
    struct Record {
        RecordHead head;
        C* object;
        F fn;
    };
    static int Dispatch(lua_State* L)
    {
        auto* record = static_cast<Record*>(lua_touserdata(L, lua_upvalueindex(1)));
        if (!IsOwnerAlive(record->head.owner))
            return DeadCall(L);
        C* object = record->object;
        F fn = record->fn;
        BoundCall inCall;
        return Invoke<R, A...>(L, [object, fn](auto&&... args) -> R { return (object->*fn)(std::forward<decltype(args)>(args)...); },
                               std::index_sequence_for<A...>{});
    }
    static void Register(lua_State* L, char const* name, C* object, F fn, uint64_t owner)
    {
        lua_pushstring(L, name);
        void* block = lua_newuserdata(L, sizeof(Record));
        auto* record = new (block) Record{};
        record->head.owner = owner;
        record->object = object;
        record->fn = fn;
        StoreGlobal(L, name, &Dispatch);
    }
};

template <class R, class... A>
struct FreeBinding {
    using F = R (*)(A...);
    struct Record {
        RecordHead head;
        F fn;
    };
    static int Dispatch(lua_State* L)
    {
        auto* record = static_cast<Record*>(lua_touserdata(L, lua_upvalueindex(1)));
        F fn = record->fn;
        BoundCall inCall;
        return Invoke<R, A...>(L, [fn](auto&&... args) -> R { return fn(std::forward<decltype(args)>(args)...); },
                               std::index_sequence_for<A...>{});
    }
    static void Register(lua_State* L, char const* name, F fn)
    {
        lua_pushstring(L, name);
        void* block = lua_newuserdata(L, sizeof(Record));
        auto* record = new (block) Record{};
        record->fn = fn;
        StoreGlobal(L, name, &Dispatch);
    }
};

}  // namespace detail

// Registers object->fn as the global name; a later registration of the name
// replaces it. Member functions that are virtual reach the current override.
template <class C, class R, class... A>
void Register(lua_State* L, char const* name, C* object, R (C::*fn)(A...), uint64_t owner = 0)
{
    detail::MemberBinding<C, R (C::*)(A...), R, A...>::Register(L, name, object, fn, owner);
}

template <class C, class R, class... A>
void Register(lua_State* L, char const* name, C* object, R (C::*fn)(A...) const, uint64_t owner = 0)
{
    detail::MemberBinding<C, R (C::*)(A...) const, R, A...>::Register(L, name, object, fn, owner);
}

template <class R, class... A>
void Register(lua_State* L, char const* name, R (*fn)(A...))
{
    detail::FreeBinding<R, A...>::Register(L, name, fn);
}

// Stores nil under the name.
void Unregister(lua_State* L, char const* name);

}  // namespace LuaBind

// The globals of an object that dies before its script state. Destroying
// this (or calling RemoveAll) removes every global that still calls this
// object, leaves alone a name that another object registered since, and
// turns any copy a script kept into a call that does nothing.
class TLuaBindings {
public:
    TLuaBindings() : mOwner(LuaBind::NewOwner()) {}
    ~TLuaBindings()
    {
        RemoveGlobals();
        LuaBind::EndOwner(mOwner);
    }
    TLuaBindings(TLuaBindings const&) = delete;
    TLuaBindings& operator=(TLuaBindings const&) = delete;

    template <class C, class F>
    void Register(lua_State* L, char const* name, C* object, F fn)
    {
        LuaBind::Register(L, name, object, fn, mOwner);
        mNames.push_back({L, str(name)});
    }
    // Removes the globals now; the object may register again afterwards.
    void RemoveAll();

private:
    void RemoveGlobals();

    uint64_t mOwner;
    std::vector<std::pair<lua_State*, str>> mNames;
};
