/*
 * Small helpers shared by the framework: the clock text of a time, escaping of text that is shown
 * as typed, string-table lookup, where each channel sits in a packed TColor32, table checks on Lua
 * handles, a test for names that may enter a path, and building a key from a format that data
 * supplies. The only shared state is the channel globals, which stay 0 until
 * InitChannelShiftsAndMasks fills them once at start-up.
 */
#include "framework/core/frameworkutils.h"

#include <cctype>
#include <string>

#include "framework/core/logerror.h"
#include "nblib/base/colour.h"
#include "nblib/files/stringtable.h"
#include "nblib/lua/lua.h"
#include "nblib/platform/platform.h"
#include "nblib/window/windowstyle.h"

int g_redShift = 0;
int g_greenShift = 0;
int g_blueShift = 0;
int g_alphaShift = 0;
unsigned int g_alphaMask = 0;

str NumberToStrTimeFormat(unsigned int seconds)
{
    // Worked example: 3725 seconds gives 1 hour, 125 % 60... more exactly (3725 % 3600) / 60 = 2
    // minutes and 3725 % 60 = 5 seconds, so "01:02:05"; 360000 seconds gives "100:00:00".
    return str::getFormatted("%02u:%02u:%02u", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

str nbPlainText(str const& text)
{
    auto const* p = reinterpret_cast<unsigned char const*>(text.c_str());
    size_t const n = text.length();
    std::string out;
    out.reserve(n + 8);
    for (size_t i = 0; i < n;) {
        unsigned char const c = p[i];
        // Escapes are checked before the UTF-8 length, so "a<b%" becomes "a\<b\%".
        if (c == '\\' || c == '<' || c == '%') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The sequence length comes from the lead byte alone; a byte from 0x80 to 0xBF counts as a
        // one-byte sequence and is copied unchanged.
        size_t const need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        bool whole = i + need <= n;
        // Each following byte must have the form 10xxxxxx. A lone "\xC3" at the end fails the
        // earlier i + need <= n test.
        for (size_t k = 1; whole && k < need; ++k)
            whole = (p[i + k] & 0xC0) == 0x80;
        if (!whole) {
            // A broken sequence would swallow what follows it (an escape,
            // a tag): its first byte is shown as the replacement character.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(reinterpret_cast<char const*>(p + i), need);
        i += need;
    }
    return str(out.c_str(), static_cast<unsigned long>(out.size()));
}

str nbStringTableText(str const& id, str const& first)
{
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    // With no platform or no table, the id comes back unchanged and first is ignored.
    return table ? table->GetString(id, first) : id;
}

namespace {

// The position of a lone 255 byte in the word; the lowest byte leaves the
// shift as it was.
void FindShift(TColor32 colour, int* shift)
{
    unsigned int const word = colour.mValue;
    if (word == 0xFF000000u)
        *shift = 24;
    else if (word == 0x00FF0000u)
        *shift = 16;
    else if (word == 0x0000FF00u)
        *shift = 8;
}

}  // namespace

void InitChannelShiftsAndMasks()
{
    // Each colour has one channel set to 255, so its packed word shows where TColor32 keeps that
    // channel.
    TColor32 red(0u), green(0u), blue(0u), alpha(0u);
    red.SetRed(255);
    green.SetGreen(255);
    blue.SetBlue(255);
    alpha.SetAlpha(255);
    FindShift(red, &g_redShift);
    FindShift(green, &g_greenShift);
    FindShift(blue, &g_blueShift);
    FindShift(alpha, &g_alphaShift);
    // For example, alpha at shift 24 gives a mask of 0xFF000000.
    g_alphaMask = 255u << g_alphaShift;
}

bool nbHoldsTable(TLuaObjectWrapper const* value)
{
    if (!value)
        return false;
    lua_State* L = value->GetState();
    // Push leaves the value on the Lua stack, and the pop takes it off again, so the caller's
    // stack is as it was.
    value->Push();
    bool const table = lua_istable(L, -1);
    lua_pop(L, 1);
    return table;
}

TLuaTable* nbOnlyTable(TLuaTable* value)
{
    // Null passes through unchanged. A handle that holds anything else is deleted here, so the
    // caller is left holding only tables.
    if (value && !nbHoldsTable(value)) {
        delete value;
        return nullptr;
    }
    return value;
}

TLuaTable* nbStyleTable(TWindowStyle& style, char const* key) { return nbOnlyTable(style.GetTable(str(key))); }

bool nbIsPlainName(str const& name)
{
    if (name.length() == 0)
        return false;
    // "level_2" passes, while "../x" fails on '.' and '/'.
    for (char const* p = name.c_str(); *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_')
            return false;
    return true;
}

bool nbFormatNamedKey(str const& format, str const& name, char const* what, str* key)
{
    *key = str();
    // A null format reads as empty, which has no "%s" and is therefore rejected.
    char const* text = format.c_str() ? format.c_str() : "";
    // Built by hand rather than through printf: the format comes from data.
    std::string out;
    int conversions = 0;
    // Worked example: "panel%s" with "Blue" gives "panelBlue", and "100%% %s" gives "100% Blue". A
    // second "%s", "%d", or a '%' at the very end (p then points at the terminator) all set -1 and
    // stop the loop.
    for (char const* p = text; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
        } else if (*p == 's' && conversions == 0) {
            out += name.c_str() ? name.c_str() : "";
            ++conversions;
        } else {
            conversions = -1;
            break;
        }
    }
    // This also rejects a format with no conversion, such as "panel". The report is not fatal.
    if (conversions != 1) {
        std::string const message = std::string(what) + " is not a format of one name: " + text;
        LogError(message.c_str(), str(__FILE__), __LINE__, false);
        return false;
    }
    *key = str(out.c_str(), out.size());
    return true;
}
