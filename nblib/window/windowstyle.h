// TWindowStyle: the read-only view through which a window reads its
// description table while it initialises. A key missing from the table is
// looked up in the global default style "gCurrentDefaultStyle" and that
// table's chain of "parent" tables.
#pragma once

#include "nblib/base/colour.h"
#include "nblib/base/str.h"

class TLuaTable;
class TLuaFunction;

class TWindowStyle {
public:
    // The table is not owned.
    explicit TWindowStyle(TLuaTable* table) : mTable(table) {}
    virtual ~TWindowStyle() {}

    double GetNumber(str key, double defaultValue);
    str GetString(str key, str defaultValue);
    TColor GetColor(str key, TColor defaultValue);
    bool GetBool(str key, bool defaultValue);
    // New handles owned by the caller; null when the key is not found.
    TLuaTable* GetTable(str key);
    TLuaFunction* GetFunction(str key);
    // The description itself (not owned); null for an empty style.
    TLuaTable const* GetDescription() const { return mTable; }

private:
    // Pushes the found value and returns true; pushes nothing when the key
    // is not found.
    bool PushFound(char const* key);

    TLuaTable* mTable;
};
