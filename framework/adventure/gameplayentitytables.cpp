#include "framework/adventure/gameplayentitytables.h"

#include <memory>

#include "nblib/lua/lua.h"

bool nbIsTable(TLuaObjectWrapper const& value)
{
    lua_State* L = value.GetState();
    value.Push();
    bool const table = lua_istable(L, -1);
    lua_pop(L, 1);
    return table;
}

std::vector<str> nbReadNameList(TLuaTable const* table, char const* key)
{
    std::vector<str> names;
    std::unique_ptr<TLuaTable> list(table ? table->GetTable(key) : nullptr);
    if (list)
        nbForEachEntry(*list, [&names](TLuaObjectWrapper const&, TLuaTable const& value) {
            names.push_back(value.AsString());
        });
    return names;
}
