// Small services of the framework: the hours:minutes:seconds text of playing
// times, where each colour channel lies in a packed TColor32, and reading,
// holding and walking the tables that scripts and styles describe things with.
#pragma once

#include "nblib/base/str.h"
#include "nblib/script/luaobject.h"

class TWindowStyle;

// "%02d:%02d:%02d" of hours, minutes and seconds; hours are not capped.
str NumberToStrTimeFormat(unsigned int seconds);

// Text shown as typed: '\' and '<' (markup in shown text) and '%' (a
// string-table argument starting with it names another entry) escaped with
// a backslash, and the first byte of a broken UTF-8 sequence replaced by
// U+FFFD (it would swallow the bytes after it). For names and other text
// from players or files.
str nbPlainText(str const& text);

// The string table's text of the id with %1% replaced by the argument (the
// other arguments empty); the id itself without a string table.
str nbStringTableText(str const& id, str const& first = str());

// Bit positions of the channels in a TColor32 word and the alpha mask; 0
// until InitChannelShiftsAndMasks runs at start-up.
extern int g_redShift;
extern int g_greenShift;
extern int g_blueShift;
extern int g_alphaShift;
extern unsigned int g_alphaMask;

void InitChannelShiftsAndMasks();

// Whether a handle holds a table; false for none. A table walk hands out
// every value as a table handle, so its values are tested with this.
bool nbHoldsTable(TLuaObjectWrapper const* value);

// The handle if it holds a table; otherwise null, the handle deleted.
TLuaTable* nbOnlyTable(TLuaTable* value);
// The style's table under the key; null when the value is missing or not a
// table.
TLuaTable* nbStyleTable(TWindowStyle& style, char const* key);

// A table handle that a set-up holds and that is deleted however the set-up
// ends: a struct of these names the handles a set-up reads.
class nbHeldTable {
public:
    nbHeldTable() = default;
    nbHeldTable(nbHeldTable const&) = delete;
    nbHeldTable& operator=(nbHeldTable const&) = delete;
    ~nbHeldTable() { delete m_table; }

    nbHeldTable& operator=(TLuaTable* table)
    {
        delete m_table;
        m_table = table;
        return *this;
    }
    operator TLuaTable*() const { return m_table; }
    TLuaTable* operator->() const { return m_table; }

private:
    TLuaTable* m_table = nullptr;
};

// Walks a table's entries in traversal order (index order for an array):
// visit(key handle, value handle). The handles live for the one visit.
template <class Visit>
void nbForEachEntry(TLuaTable const& table, Visit visit)
{
    TLuaObjectWrapper* key = nullptr;
    while (TLuaTable* value = table.GetNext(&key)) {
        visit(*key, *value);
        delete value;
    }
    // The last step has deleted the key.
}

// Whether a name from data can become part of a resource path: one or more
// letters, digits and underscores, so it stays inside its folder.
bool nbIsPlainName(str const& name);

// A key made from a format that data gives, such as "panel%s", and one name.
// The format must hold exactly one "%s" ("%%" for a percent sign); any other
// format is logged under what, and false leaves key empty.
bool nbFormatNamedKey(str const& format, str const& name, char const* what, str* key);
