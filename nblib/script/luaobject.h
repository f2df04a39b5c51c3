// Handles on script values held by program code beyond one call. The value
// lives in its state's registry under a key made of the handle's address, so
// it stays alive while the handle exists and is released with it.
#pragma once

#include "nblib/base/colour.h"
#include "nblib/base/str.h"

struct lua_State;

class TLuaObjectWrapper {
public:
    // Takes the value on the top of the stack (popping it).
    explicit TLuaObjectWrapper(lua_State* state);
    virtual ~TLuaObjectWrapper();
    TLuaObjectWrapper(TLuaObjectWrapper const&) = delete;
    TLuaObjectWrapper& operator=(TLuaObjectWrapper const&) = delete;

    lua_State* GetState() const { return mState; }
    // Pushes the wrapped value.
    void Push() const;
    // The value as text: a string or the text of a number; empty otherwise.
    str AsString() const;

protected:
    lua_State* mState;
};

// A table, read through getters that take defaults. The getters index the
// value as scripts do (an __index metamethod applies) and leave the stack as
// they found it.
class TLuaTable : public TLuaObjectWrapper {
public:
    explicit TLuaTable(lua_State* state) : TLuaObjectWrapper(state) {}

    // Pushes table[key] and returns true when it is not nil; pushes nothing
    // and returns false when it is.
    bool PushValue(double index) const;
    bool PushValue(char const* key) const;

    // A present value that is not a number or numeric string gives 0.
    double GetNumber(double index, double defaultValue) const;
    double GetNumber(char const* key, double defaultValue) const;
    // A present value that is not a string or number gives "".
    str GetString(double index, str defaultValue) const;
    str GetString(char const* key, str defaultValue) const;
    // False only for a present false; the default when absent.
    bool GetBoolean(char const* key, bool defaultValue) const;
    // A new handle, owned by the caller, when the value is a table; else null.
    TLuaTable* GetTable(double index) const;
    TLuaTable* GetTable(char const* key) const;
    // Entries 1..4 of the sub-table as red, green, blue and alpha, each from
    // the default when missing; no sub-table gives the default.
    TColor GetColor(str key, TColor const& defaultValue) const;
    TColor GetColor(double index, TColor const& defaultValue) const;
    // table[key] = value, as a script assignment.
    void Assign(str key, double value);
    int GetSize() const;
    // One step of a walk: *key is the previous key handle (null to start) and
    // is deleted here; returns the value handle and stores the new key
    // handle, both owned by the caller, or returns null at the end (then *key
    // is null, so a caller that deletes it after the walk deletes nothing).
    TLuaTable* GetNext(TLuaObjectWrapper** key) const;

    // Hands the handle to the script of its state, which deletes it when it
    // next resumes or runs a function.
    static void DeferDelete(TLuaTable* table);

private:
    template <class Key>
    bool PushEntry(Key key) const;
    template <class Key>
    double NumberAt(Key key, double defaultValue) const;
    template <class Key>
    str StringAt(Key key, str defaultValue) const;
    template <class Key>
    TLuaTable* TableAt(Key key) const;
    template <class Key>
    TColor ReadColor(Key key, TColor const& defaultValue) const;
};

// A function, pushed by its users and called with the ordinary calls.
class TLuaFunction : public TLuaObjectWrapper {
public:
    explicit TLuaFunction(lua_State* state) : TLuaObjectWrapper(state) {}
};

// The value at a stack index as text: strings and numbers as Lua writes them,
// wide strings as UTF-8, anything else empty.
str nbLuaToStr(lua_State* state, int index);
