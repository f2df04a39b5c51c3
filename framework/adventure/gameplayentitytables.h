// Reading the lists of a location script's entity, event and animation
// tables.
#pragma once

#include <vector>

#include "framework/core/frameworkutils.h"
#include "nblib/base/str.h"
#include "nblib/script/luaobject.h"

// The values of the list under key, in traversal order, each as text: a
// string as it is, a number in its Lua text form, anything else "". Empty
// when the key is absent or not a table.
std::vector<str> nbReadNameList(TLuaTable const* table, char const* key);
