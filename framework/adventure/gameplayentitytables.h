// Reading the lists of a location script's entity, event and animation
// tables, and finding an entity of a list by name.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/frameworkutils.h"
#include "nblib/base/str.h"
#include "nblib/script/luaobject.h"

// The values of the list under key, in traversal order, each as text: a
// string as it is, a number in its Lua text form, anything else "". Empty
// when the key is absent or not a table.
// Holes are skipped and every key kept, unlike the animation's ReadArray, which reads a hole as "".
std::vector<str> nbReadNameList(TLuaTable const* table, char const* key);

// The first entity of the list with the name; null for none.
template <class T>
T* nbFindNamed(std::vector<std::shared_ptr<T>> const& list, str const& name)
{
    for (std::shared_ptr<T> const& entity : list)
        if (entity->m_name == name)
            return entity.get();
    return nullptr;
}
