// The font table of framework descriptions: entry 1 the font name, entry 2
// the size (line height), entry 3 the colour.
#pragma once

#include "nblib/base/colour.h"
#include "nblib/base/str.h"

class TLuaTable;

struct FontTable {
    str name;
    unsigned int size = 0;
    TColor colour{0, 0, 0, 0};
};

// Missing entries (or no table) read as "", 0 and transparent black.
FontTable ReadFontTable(TLuaTable const* font);
