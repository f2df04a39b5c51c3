/*
 * Reads a font from an array table (name at 1, size at 2, colour at 3), keeping the default colour
 * when absent; null gives all defaults.
 */
#include "framework/widgets/fonttable.h"

#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

FontTable ReadFontTable(TLuaTable const* font)
{
    FontTable entries;
    if (!font)
        return entries;
    entries.name = font->GetString(1.0, str());
    entries.size = LuaBind::ToUnsigned(font->GetNumber(2.0, 0));
    entries.colour = font->GetColor(3.0, entries.colour);
    return entries;
}
