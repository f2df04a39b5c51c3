// string.pack, string.unpack and string.lualex: binary records and escape
// processing for runtime text.
#include <ctype.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "nblib/lua/lauxlib.h"

// Entry points for string.pack, string.unpack and string.lualex; each reads its arguments from the
// Lua stack and pushes its results there.
int nbl_str_pack(lua_State* L);
int nbl_str_unpack(lua_State* L);
int nbl_str_lualex(lua_State* L);

namespace {

// Copies the lowest-addressed byte of a 16-bit 1. It is 1 only when the low byte is stored first,
// which is what the '=' order code and the default order use.
bool MachineIsLittle() {
    const uint16_t one = 1;
    unsigned char b;
    memcpy(&b, &one, 1);
    return b == 1;
}

// One parsed item of a format.
struct Item {
    // Set by a 'w' prefix: strings become 2-byte units, and prefixes and 'A' counts are measured
    // in units rather than bytes.
    bool wide = false;
    char code = 0;
    // Stays 1 unless Count reads a non-zero decimal after the code.
    long count = 1;
    bool hasCount = false;
};

// Walks a format, one item at a time.
class FormatReader {
public:
    FormatReader(lua_State* L, const char* f, size_t n) : L_(L), p_(f), end_(f + n) {}

    // Skips spaces and commas, so "i i" and "i,i" both read as two items. The returned code is not
    // checked here; callers reject anything that is not an order, data or '@' code. A 'w' that
    // ends the format is an error, since it has no code to widen.
    bool Next(Item* it) {
        while (p_ < end_ && (*p_ == ' ' || *p_ == ',')) p_++;
        if (p_ >= end_) return false;
        *it = Item();
        if (*p_ == 'w') {
            it->wide = true;
            p_++;
            if (p_ >= end_) BadCode('w');
        }
        it->code = *p_++;
        return true;
    }

    // Reads decimal digits, if any; the value saturates.
    long Number(bool* present) {
        long v = 0;
        *present = false;
        while (p_ < end_ && isdigit((unsigned char)*p_)) {
            *present = true;
            if (v < 100000000L) v = v * 10 + (*p_ - '0');
            p_++;
        }
        return v;
    }

    // A missing count and an explicit 0 both mean one item, so "i0" packs one integer, the same as
    // "i".
    void Count(Item* it) {
        long v = Number(&it->hasCount);
        it->count = v == 0 ? 1 : v;
    }

    // Consumes c only when it is the next character, which lets '@' take an optional ":fill"
    // suffix.
    bool Peek(char c) {
        if (p_ < end_ && *p_ == c) {
            p_++;
            return true;
        }
        return false;
    }

    [[noreturn]] void BadCode(char c) {
        char code[2] = {c, '\0'};
        luaL_argerror(L_, 1, lua_pushfstring(L_, "bad code `%s'", code));
        abort();  // not reached: argument errors do not return
    }

private:
    lua_State* L_;
    const char* p_;
    const char* end_;
};

// The largest `@' field: room for any record, but not a way for a format
// alone to ask for gigabytes.
const long kMaxField = 1L << 24;

// The '\0' guard is needed because strchr would match the string's own terminator.
bool IsDataCode(char c) { return c != '\0' && strchr("BbchHilILfdnAzpPa", c) != NULL; }

bool IsOrderCode(char c) { return c == '<' || c == '>' || c == '='; }

// ---------------------------------------------------------------- pack

class Packer {
public:
    explicit Packer(lua_State* L) : L_(L), little_(MachineIsLittle()) {}

    // '<' selects little-endian and '>' big-endian. Any other character, in practice '=', selects
    // the machine's order.
    void SetOrder(char c) { little_ = c == '<' ? true : c == '>' ? false : MachineIsLittle(); }

    void Bytes(const void* p, size_t n) { out_.append((const char*)p, n); }

    // The low n bytes of v in the current order.
    void Unsigned(uint64_t v, int n) {
        for (int i = 0; i < n; i++) {
            int shift = little_ ? i : n - 1 - i;
            out_ += (char)((v >> (8 * shift)) & 0xFF);
        }
    }

    // Each 16-bit unit is written in the current byte order, like an 'H' field.
    void Units(const unsigned short* s, size_t n) {
        for (size_t i = 0; i < n; i++) Unsigned(s[i], 2);
    }

    // Writes the raw IEEE bit pattern through memcpy, so the bytes follow the current byte order,
    // not a fixed one.
    void Float(float f) {
        uint32_t u;
        memcpy(&u, &f, 4);
        Unsigned(u, 4);
    }

    void Double(double d) {
        uint64_t u;
        memcpy(&u, &d, 8);
        Unsigned(u, 8);
    }

    std::string& Out() { return out_; }

private:
    lua_State* L_;
    bool little_;
    std::string out_;
};

// The number truncated toward zero as a 64-bit integer (0 for NaN and
// for values beyond that range), whose low bits the small fields keep.
int64_t Truncate(lua_Number n) {
    // The negated range test also sends NaN to 0. Example: -1 becomes 0xFFFF...FF, so a 'b' field
    // stores 0xFF and an 'h' field stores 0xFFFF.
    if (!(n > -9.2e18 && n < 9.2e18)) return 0;
    return (int64_t)n;
}

uint32_t ClampUnsigned(lua_Number n) {
    // Used only for 'I' and 'L'. NaN and anything at or above 4294967295 become 0xFFFFFFFF,
    // negatives become 0, and fractions are truncated. For example, 5e9 becomes 0xFFFFFFFF and -3
    // becomes 0.
    if (n != n || n >= 4294967295.0) return 4294967295u;
    if (n < 0) return 0;
    return (uint32_t)n;
}

// A length that must fit its prefix of `bytes' bytes.
void CheckPrefix(lua_State* L, int arg, size_t len, int bytes, char code) {
    // For wide strings, len counts 2-byte units, so a 'wp' string may hold up to 255 units.
    uint64_t limit = bytes == 1 ? 0xFF : bytes == 2 ? 0xFFFF : 0xFFFFFFFFull;
    if ((uint64_t)len > limit) {
        char c[2] = {code, '\0'};
        luaL_argerror(L, arg, lua_pushfstring(L, "string too long for `%s'", c));
    }
}

// 'p' has a 1-byte prefix, 'P' a 2-byte prefix, and 'a' a 4-byte prefix. The result for 'A' and
// 'z' must not be used, since they carry no prefix.
int PrefixBytes(char code) { return code == 'p' ? 1 : code == 'P' ? 2 : 4; }

void PackString(lua_State* L, Packer& pk, const Item& it, int arg) {
    // The prefixed codes write the length before the data. 'z' appends a zero terminator unit, and
    // 'A' writes the data bare, with neither a length nor a terminator.
    if (it.wide) {
        size_t n;
        const unsigned short* w = luaL_checklwstring(L, arg, &n);
        if (it.code == 'p' || it.code == 'P' || it.code == 'a') {
            CheckPrefix(L, arg, n, PrefixBytes(it.code), it.code);
            pk.Unsigned(n, PrefixBytes(it.code));
        }
        pk.Units(w, n);
        if (it.code == 'z') pk.Unsigned(0, 2);
        return;
    }
    size_t n;
    const char* s = luaL_checklstring(L, arg, &n);
    if (it.code == 'p' || it.code == 'P' || it.code == 'a') {
        CheckPrefix(L, arg, n, PrefixBytes(it.code), it.code);
        pk.Unsigned(n, PrefixBytes(it.code));
    }
    pk.Bytes(s, n);
    if (it.code == 'z') pk.Unsigned(0, 1);
}

// Packs the single argument at position arg. The caller advances arg once per repetition, so "3i"
// takes three arguments.
void PackOne(lua_State* L, Packer& pk, const Item& it, int arg) {
    switch (it.code) {
        case 'B':
            // Only a real boolean is accepted; numbers and nil raise an error.
            if (lua_type(L, arg) != LUA_TBOOLEAN) luaL_error(L, "expected a boolean");
            pk.Unsigned(lua_toboolean(L, arg) ? 1 : 0, 1);
            break;
        case 'b':
        case 'c':
            // 'b' and 'c' pack the same way; they differ only when unpacked ('b' reads back
            // unsigned, 'c' signed).
            pk.Unsigned((uint64_t)Truncate(luaL_checknumber(L, arg)), 1);
            break;
        case 'h':
        case 'H':
            pk.Unsigned((uint64_t)Truncate(luaL_checknumber(L, arg)), 2);
            break;
        case 'i':
        case 'l':
            pk.Unsigned((uint64_t)Truncate(luaL_checknumber(L, arg)), 4);
            break;
        case 'I':
        case 'L':
            pk.Unsigned(ClampUnsigned(luaL_checknumber(L, arg)), 4);
            break;
        case 'f':
            // The number is narrowed to single precision before its bits are written, so the field
            // can lose precision.
            pk.Float((float)luaL_checknumber(L, arg));
            break;
        case 'd':
        case 'n':
            pk.Double(luaL_checknumber(L, arg));
            break;
        default:  // A z p P a
            PackString(L, pk, it, arg);
            break;
    }
}

// ---------------------------------------------------------------- unpack

class Unpacker {
public:
    Unpacker(const char* data, size_t len, size_t pos) : d_(data), len_(len), pos_(pos), little_(MachineIsLittle()) {}

    void SetOrder(char c) { little_ = c == '<' ? true : c == '>' ? false : MachineIsLittle(); }
    // Checking pos_ <= len_ first keeps len_ - pos_ from wrapping around once a missing 'z'
    // terminator has moved pos_ past the end.
    bool Has(uint64_t n) const { return pos_ <= len_ && n <= len_ - pos_; }
    size_t Pos() const { return pos_; }
    size_t Len() const { return len_; }
    const char* At() const { return d_ + pos_; }
    void Skip(size_t n) { pos_ += n; }

    // Callers must check Has(n) first, because this reads without bounds checks.
    uint64_t Unsigned(int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; i++) {
            int shift = little_ ? i : n - 1 - i;
            v |= (uint64_t)(unsigned char)d_[pos_ + i] << (8 * shift);
        }
        pos_ += n;
        return v;
    }

private:
    const char* d_;
    size_t len_;
    size_t pos_;
    bool little_;
};

size_t FieldSize(char code) {
    switch (code) {
        case 'B': case 'b': case 'c': return 1;
        case 'h': case 'H': return 2;
        case 'i': case 'l': case 'I': case 'L': case 'f': return 4;
        // Only 'd' and 'n' reach the default; string codes never call this function.
        default: return 8;  // d n
    }
}

// Pushes one number or boolean; false when the data is too short.
bool UnpackNumber(lua_State* L, Unpacker& up, char code) {
    size_t n = FieldSize(code);
    if (!up.Has(n)) return false;
    uint64_t v = up.Unsigned((int)n);
    switch (code) {
        case 'B': lua_pushboolean(L, v != 0); break;
        // 'b' reads back as 0..255 and 'c' as -128..127. Likewise 'H' is unsigned and 'h' signed,
        // and 'I'/'L' are unsigned while 'i'/'l' are signed.
        case 'b': lua_pushnumber(L, (lua_Number)v); break;
        case 'c': lua_pushnumber(L, (lua_Number)(int8_t)(uint8_t)v); break;
        case 'h': lua_pushnumber(L, (lua_Number)(int16_t)(uint16_t)v); break;
        case 'H': lua_pushnumber(L, (lua_Number)v); break;
        case 'i': case 'l': lua_pushnumber(L, (lua_Number)(int32_t)(uint32_t)v); break;
        case 'I': case 'L': lua_pushnumber(L, (lua_Number)v); break;
        case 'f': {
            uint32_t u = (uint32_t)v;
            float f;
            memcpy(&f, &u, 4);
            lua_pushnumber(L, f);
            break;
        }
        default: {
            double d;
            memcpy(&d, &v, 8);
            lua_pushnumber(L, d);
            break;
        }
    }
    return true;
}

// Reads n 2-byte units in the current order; the caller has already checked that 2n bytes remain.
void PushUnits(lua_State* L, Unpacker& up, size_t n) {
    std::basic_string<unsigned short> w(n, 0);
    for (size_t i = 0; i < n; i++) w[i] = (unsigned short)up.Unsigned(2);
    lua_pushlwstring(L, w.data(), n);
}

// Pushes one string field; false when the data is too short.
bool UnpackString(lua_State* L, Unpacker& up, const Item& it) {
    size_t unit = it.wide ? 2 : 1;
    uint64_t n;
    if (it.code == 'A') {
        // For 'A' the count is the string's length in units. The caller runs 'A' once, so "A5"
        // reads one 5-unit string.
        n = (uint64_t)it.count;
    } else if (it.code == 'z') {
        if (!up.Has(unit)) return false;  // at (or within a unit of) the end
        // up to the terminator, never past the data; a missing one is counted
        size_t avail = (up.Len() - up.Pos()) / unit;
        size_t k = 0;
        while (k < avail) {
            const unsigned char* q = (const unsigned char*)up.At() + k * unit;
            if (q[0] == 0 && (unit == 1 || q[1] == 0)) break;
            k++;
        }
        if (it.wide) PushUnits(L, up, k);
        else {
            lua_pushlstring(L, up.At(), k);
            up.Skip(k);
        }
        up.Skip(unit);  // the terminator, present or not
        return true;
    } else {
        int pb = PrefixBytes(it.code);
        if (!up.Has((uint64_t)pb)) return false;
        n = up.Unsigned(pb);
        if (!up.Has(n * unit)) return false;
    }
    // For prefixed codes this repeats the check done just above; for 'A' it is the only length
    // check.
    if (!up.Has(n * unit)) return false;
    if (it.wide) PushUnits(L, up, (size_t)n);
    else {
        lua_pushlstring(L, up.At(), (size_t)n);
        up.Skip((size_t)n);
    }
    return true;
}

// ---------------------------------------------------------------- lualex

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// arg starts at 1 because argument 1 is the format, so the first data value is argument 2.
int nbl_str_pack(lua_State* L) {
    size_t fl;
    const char* f = luaL_checklstring(L, 1, &fl);
    FormatReader fr(L, f, fl);
    Packer pk(L);
    int arg = 1;
    bool fieldOpen = false;
    size_t fieldStart = 0;
    long fieldSize = 0;
    int fill = 0;
    Item it;
    while (fr.Next(&it)) {
        // "@N" or "@N:F" opens a field of N bytes with fill byte F % 256, and the next '@' closes
        // it. For example, "@8:255 h @" packs 2 bytes and then 6 bytes of 0xFF. A field is padded
        // but never truncated, and the fill byte carries over to later fields that omit one.
        if (it.code == '@') {
            if (it.wide) fr.BadCode('@');
            bool present, hasFill = false;
            long size = fr.Number(&present);
            if (fr.Peek(':')) {
                bool fp;
                fill = (int)(fr.Number(&fp) % 256);
                hasFill = fp;
            }
            (void)hasFill;
            // A close ignores any size given with it, and a bare '@' with no field open does
            // nothing.
            if (fieldOpen) {  // close: pad up to the field's size, never cut
                std::string& out = pk.Out();
                size_t written = out.size() - fieldStart;
                if ((size_t)fieldSize > written) out.append((size_t)fieldSize - written, (char)fill);
                fieldOpen = false;
            } else if (present) {
                if (size > kMaxField) luaL_argerror(L, 1, "field too large");
                fieldOpen = true;
                fieldStart = pk.Out().size();
                fieldSize = size;
            }
            continue;
        }
        if (IsOrderCode(it.code)) {
            // Order codes consume and ignore any count, so "<4" is the same as "<".
            fr.Count(&it);
            pk.SetOrder(it.code);
            continue;
        }
        // The range test runs before strchr, which keeps '\0' and codes outside the printable
        // range from reaching it.
        if (it.code < ' ' || it.code > 'z' || !IsDataCode(it.code)) fr.BadCode(it.code);
        fr.Count(&it);
        for (long i = 0; i < it.count; i++) PackOne(L, pk, it, ++arg);
    }
    lua_pushlstring(L, pk.Out().data(), pk.Out().size());
    return 1;
}

int nbl_str_unpack(lua_State* L) {
    size_t len, fl;
    const char* data = luaL_checklstring(L, 1, &len);
    const char* f = luaL_checklstring(L, 2, &fl);
    // Worked examples for a 10-byte string: init 3.7 gives pos 2, since truncation makes the third
    // byte first. Init 0 or NaN gives pos 0, and init 20 gives pos 10, so nothing is read.
    lua_Number init = luaL_optnumber(L, 3, 1);
    // a start before the data reads from its first byte; one past its end
    // finds nothing to read
    size_t pos;
    if (!(init >= 1)) pos = 0;
    else if (init > (lua_Number)len + 1) pos = len;
    else pos = (size_t)init - 1;
    Unpacker up(data, len, pos);
    FormatReader fr(L, f, fl);
    int base = lua_gettop(L);
    Item it;
    size_t stopAt = 0;
    bool stopped = false;
    // Reading stops at the first item whose data runs short. The values unpacked before it are
    // still returned.
    while (!stopped && fr.Next(&it)) {
        if (IsOrderCode(it.code)) {
            fr.Count(&it);
            up.SetOrder(it.code);
            continue;
        }
        if (it.code < ' ' || it.code > 'z' || !IsDataCode(it.code)) fr.BadCode(it.code);
        fr.Count(&it);
        bool isString = strchr("Azpa", it.code) != NULL || it.code == 'P';
        long reps = (it.code == 'A') ? 1 : it.count;
        for (long i = 0; i < reps; i++) {
            // The stack is checked once per value, because counts can reach about 10^9.
            luaL_checkstack(L, 1, "too many results to unpack");
            size_t itemStart = up.Pos();
            bool ok = isString ? UnpackString(L, up, it) : UnpackNumber(L, up, it.code);
            if (!ok) {
                stopAt = itemStart;
                stopped = true;
                break;
            }
        }
    }
    // The first result is the 1-based position after the last complete item, or the start of the
    // failing item. lua_insert moves it ahead of the unpacked values.
    lua_Number result = (lua_Number)(stopped ? stopAt : up.Pos()) + 1;
    luaL_checkstack(L, 1, "too many results to unpack");
    lua_pushnumber(L, result);
    lua_insert(L, base + 1);
    return lua_gettop(L) - base;
}

// Escape processing. Narrow mode gives one byte per character; wide mode
// gives two bytes per character, low byte first (a character's high byte
// is 0; a hexadecimal escape may fill both). A numeric escape ends at its
// last digit.
int nbl_str_lualex(lua_State* L) {
    size_t n;
    const char* s = luaL_checklstring(L, 1, &n);
    // Any non-zero second argument selects wide mode. In narrow mode, put keeps only the low byte.
    bool wide = luaL_optnumber(L, 2, 0) != 0;
    std::string out;
    auto put = [&](unsigned v) {
        out += (char)(v & 0xFF);
        if (wide) out += (char)((v >> 8) & 0xFF);
    };
    size_t i = 0;
    while (i < n) {
        unsigned char c = (unsigned char)s[i++];
        if (c != '\\') {
            put(c);
            continue;
        }
        // A lone trailing backslash produces a zero character instead of raising an error.
        if (i >= n) {  // a backslash ending the text
            put(0);
            break;
        }
        c = (unsigned char)s[i++];
        switch (c) {
            case 'a': put(7); break;
            case 'b': put(8); break;
            case 'f': put(12); break;
            case 'n': put(10); break;
            case 'r': put(13); break;
            case 't': put(9); break;
            case 'v': put(11); break;
            case 'x': {
                int maxDigits = wide ? 4 : 2;
                unsigned v = 0;
                int k = 0;
                // Reads at most 2 hex digits in narrow mode and 4 in wide mode. "\x" followed by
                // no hex digit produces the letter 'x'.
                while (k < maxDigits && i < n && HexValue((unsigned char)s[i]) >= 0) {
                    v = v * 16 + (unsigned)HexValue((unsigned char)s[i++]);
                    k++;
                }
                put(k == 0 ? 'x' : v);
                break;
            }
            default:
                // Reads at most three decimal digits and wraps modulo 256, so "\300" produces 44
                // and "\0123" produces 12 followed by '3'.
                if (isdigit(c)) {
                    unsigned v = (unsigned)(c - '0');
                    for (int k = 1; k < 3 && i < n && isdigit((unsigned char)s[i]); k++)
                        v = v * 10 + (unsigned)(s[i++] - '0');
                    put(v % 256);
                } else {
                    // Any other escaped character stands for itself, so "\\" gives a backslash and
                    // "\"" gives a quote.
                    put(c);
                }
                break;
        }
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}
