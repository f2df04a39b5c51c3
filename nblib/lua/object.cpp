// Conversions and small helpers shared by every part of the interpreter.
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nblib/lua/object.h"
#include "nblib/lua/state.h"

namespace nbl {

// A shared nil that the table lookups return for an absent key, so callers never receive a null
// pointer.
const Value kNilValue = {{nullptr}, TNIL};

const char* TypeName(int tt) {
    static const char* const names[] = {"nil",      "boolean",  "userdata", "number", "string", "table",
                                        "function", "userdata", "thread",   "wstring", "proto", "upval"};
    // Any tag outside 0..TUPVAL, including the negative value for a missing stack slot, yields "no
    // value" instead of indexing past the array.
    if (tt < 0 || tt > TUPVAL) return "no value";
    return names[tt];
}

int CeilLog2(unsigned int x) {
    int l = 0;
    unsigned long long v = 1;
    // v is 64-bit, so doubling past 2^31 cannot wrap for x near the unsigned maximum. For x = 5, v
    // goes 1, 2, 4, 8 and the result is 3.
    while (v < x) {
        v <<= 1;
        l++;
    }
    return l;
}

uint32_t HashBytes(const char* s, size_t len) {
    uint32_t h = static_cast<uint32_t>(len);
    // At most about 32 characters are mixed in, taken from the end in strides of len/32 + 1. For
    // len = 100 the stride is 4, so positions 99, 95, … 3 are read: 25 characters.
    size_t step = (len >> 5) + 1;
    for (size_t l1 = len; l1 >= step; l1 -= step)
        h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(s[l1 - 1]));
    return h;
}

uint32_t HashUnits(const uint16_t* s, size_t len) {
    uint32_t h = static_cast<uint32_t>(len);
    size_t step = (len >> 5) + 1;
    for (size_t l1 = len; l1 >= step; l1 -= step) h = h ^ ((h << 5) + (h >> 2) + s[l1 - 1]);
    return h;
}

bool StrToNumber(const char* s, double* out) {
    char* end;
    double r = std::strtod(s, &end);
    // strtod itself skips leading white space. If it consumed nothing the text is no number; after
    // the number only trailing white space may remain.
    if (end == s) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) end++;
    if (*end != '\0') return false;
    *out = r;
    return true;
}

namespace {
bool IsDigitUnit(uint16_t u) { return u <= 255 && u >= '0' && u <= '9'; }
}  // namespace

bool WStrToNumber(const uint16_t* s, size_t len, double* out) {
    size_t i = 0;
    double v = 0;
    // Hex branch: no sign is accepted here. Fraction digits weigh 1/16, 1/256 and so on, and 'p'
    // scales by a power of two. For example, "0x1.8" gives 1.5 and "0x1p4" gives 16.
    if (len >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        i = 2;
        int d;
        while (i < len && (d = HexDigitValue(s[i])) >= 0) {
            v = v * 16 + d;
            i++;
        }
        if (i < len && s[i] == '.') {
            i++;
            double scale = 1.0 / 16;
            while (i < len && (d = HexDigitValue(s[i])) >= 0) {
                v += d * scale;
                scale /= 16;
                i++;
            }
        }
        if (i < len && (s[i] == 'p' || s[i] == 'P')) {
            i++;
            bool neg = false;
            if (i < len && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
            int e = 0;
            while (i < len && IsDigitUnit(s[i])) {
                // Exponent digits stop accumulating once e reaches 100000, so e cannot overflow;
                // the remaining digits are still consumed.
                if (e < 100000) e = e * 10 + (s[i] - '0');
                i++;
            }
            v = std::ldexp(v, neg ? -e : e);
        }
    } else {
        bool neg = false;
        if (i < len && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
        // Collect the digits as narrow text and let strtod do the rounding.
        std::string text;
        while (i < len && IsDigitUnit(s[i])) text += static_cast<char>(s[i++]);
        if (i < len && s[i] == '.') {
            text += '.';
            i++;
            while (i < len && IsDigitUnit(s[i])) text += static_cast<char>(s[i++]);
        }
        int e = 0;
        bool eneg = false;
        if (i < len && (s[i] == 'e' || s[i] == 'E')) {
            i++;
            if (i < len && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
            while (i < len && IsDigitUnit(s[i])) {
                if (e < 100000) e = e * 10 + (s[i] - '0');
                i++;
            }
        }
        if (i == 0) return false;
        bool anyDigit = false;
        for (char c : text) anyDigit |= (c != '.');
        // A text of only "." or of nothing skips strtod and gives 0. The decimal exponent is
        // applied afterwards as a power of ten: "1.5e2" gives 1.5 * 100 = 150.
        v = anyDigit ? std::strtod(text.c_str(), nullptr) : 0.0;
        if (e) v *= std::pow(10.0, eneg ? -e : e);
        if (neg) v = -v;
    }
    if (i == 0) return false;
    // Only units below 256 that isspace accepts may follow the number; anything else rejects the
    // whole string.
    for (; i < len; i++)
        if (s[i] > 255 || !std::isspace(static_cast<unsigned char>(s[i]))) return false;
    *out = v;
    return true;
}

int NumberToText(double n, char* buf) {
    // An integral value of at most 14 digits prints as those digits under
    // "%.14g"; most numbers turned into text are such, and the C library's
    // floating-point printing costs many times more. (-0 prints as "-0".)
    if (n > -1e14 && n < 1e14) {
        long long i = static_cast<long long>(n);
        if (static_cast<double>(i) == n && !(i == 0 && std::signbit(n))) {
            char digits[16];
            int nd = 0;
            // The magnitude is taken in unsigned arithmetic, and its digits are produced lowest
            // first and then written in reverse. For example, -120 collects "021" and is written
            // as "-120".
            unsigned long long u = i < 0 ? 0ull - static_cast<unsigned long long>(i) : static_cast<unsigned long long>(i);
            do {
                digits[nd++] = static_cast<char>('0' + u % 10);
                u /= 10;
            } while (u);
            int len = 0;
            if (i < 0) buf[len++] = '-';
            while (nd > 0) buf[len++] = digits[--nd];
            buf[len] = '\0';
            return len;
        }
    }
    // Non-integral, huge or -0 values take the C library path; the returned count is what snprintf
    // reports for the 32-byte buffer.
    return std::snprintf(buf, 32, "%.14g", n);
}

void ChunkId(char* out, const char* source, size_t bufflen) {
    if (bufflen == 0) return;
    std::string r;
    // "=name" is copied as is, cut to fit the buffer.
    if (*source == '=') {
        r.assign(source + 1);
        if (r.size() > bufflen - 1) r.resize(bufflen - 1);
    } else if (*source == '@') {
        const char* name = source + 1;
        size_t room = bufflen > 8 ? bufflen - 8 : 0;
        size_t l = std::strlen(name);
        // For "@file", a name longer than bufflen - 8 keeps only its last bufflen - 8 characters
        // behind "...". With bufflen 20 and a 30-character name, "..." is followed by its last 12
        // characters.
        if (l > room) {
            r = "...";
            name += l - room;
        }
        r += name;
    } else {
        // Other sources show only their first line, at most bufflen - 17 characters of it, and get
        // "..." when anything was cut. For example, "x=1\ny=2" becomes [string "x=1..."].
        size_t len = std::strcspn(source, "\n");
        size_t room = bufflen > 17 ? bufflen - 17 : 0;
        if (len > room) len = room;
        r = "[string \"";
        if (source[len] != '\0') {
            r.append(source, len);
            r += "...";
        } else {
            r += source;
        }
        r += "\"]";
    }
    // A final cut, applied to every case, keeps the text plus its terminator within bufflen.
    if (r.size() > bufflen - 1) r.resize(bufflen - 1);
    std::memcpy(out, r.c_str(), r.size() + 1);
}

const char* PushVFString(lua_State* L, const char* fmt, va_list argp) {
    std::string r;
    for (const char* p = fmt; *p; p++) {
        // A '%' that ends the format is copied literally, and an unknown directive is copied with
        // its character.
        if (*p != '%' || p[1] == '\0') {
            r += *p;
            continue;
        }
        p++;
        switch (*p) {
            case 's': {
                const char* s = va_arg(argp, const char*);
                r += s ? s : "(null)";
                break;
            }
            case 'c': r += static_cast<char>(va_arg(argp, int)); break;
            case 'd': r += std::to_string(va_arg(argp, int)); break;
            case 'f': {
                char buf[32];
                // %f goes through NumberToText, so 3.0 prints as "3", not in printf's %f form.
                NumberToText(va_arg(argp, double), buf);
                r += buf;
                break;
            }
            case 'p': {
                char buf[40];
                std::snprintf(buf, sizeof buf, "%p", va_arg(argp, void*));
                r += buf;
                break;
            }
            case '%': r += '%'; break;
            default:
                r += '%';
                r += *p;
        }
    }
    // The text is interned and pushed; the returned pointer is the character data of that pushed
    // string.
    String* s = NewString(L, r.data(), r.size());
    SetString(L->top, s);
    IncrTop(L);
    return s->data();
}

const char* PushFString(lua_State* L, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const char* r = PushVFString(L, fmt, ap);
    va_end(ap);
    return r;
}

}  // namespace nbl
