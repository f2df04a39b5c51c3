/*
 * Reads one named list of a script table into strings; the result stays empty when the parent
 * table or its list is null.
 */
#include "framework/adventure/gameplayentitytables.h"

#include <memory>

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
