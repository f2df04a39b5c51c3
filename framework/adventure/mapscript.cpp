#include "framework/adventure/mapscript.h"

#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/logerror.h"
#include "framework/motion/transformmanager.h"
#include "nblib/script/luaobject.h"

namespace {

// The longest name made.
constexpr std::size_t kMaxName = 512;

// One piece of a parsed format: literal text, or one integer conversion
// %[flags][width]d|i (no precision or length modifier) kept as its spec.
struct FormatPiece {
    std::string text;
    bool conversion = false;
};

// The pieces of the format; false when it holds anything but literal text,
// "%%" and integer conversions.
bool ParseIntegerFormat(char const* format, std::vector<FormatPiece>* pieces)
{
    std::string literal;
    for (char const* p = format; *p; ++p) {
        if (*p != '%') {
            literal += *p;
            continue;
        }
        char const* const start = p++;
        if (*p == '%') {
            literal += '%';
            continue;
        }
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '0')
            ++p;
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 3) {
            ++p;
            ++digits;
        }
        if (*p != 'd' && *p != 'i')
            return false;
        if (!literal.empty())
            pieces->push_back({literal, false});
        literal.clear();
        pieces->push_back({std::string(start, static_cast<std::size_t>(p - start + 1)), true});
    }
    if (!literal.empty())
        pieces->push_back({literal, false});
    return true;
}

std::size_t CountConversions(std::vector<FormatPiece> const& pieces)
{
    std::size_t n = 0;
    for (FormatPiece const& piece : pieces)
        n += piece.conversion ? 1 : 0;
    return n;
}

void Refuse(char const* what, char const* why, char const* text)
{
    if (!what)
        return;
    std::string const message = std::string(what) + why + text;
    LogError(message.c_str(), str(__FILE__), __LINE__, false);
}

// Formats with between least and most conversions, each conversion taking
// the next number; built piece by piece, so the format from data never
// reaches printf with arguments it does not match.
bool FormatNumbers(str const& format, int const* numbers, std::size_t least, std::size_t most, char const* what,
                   str* name)
{
    *name = str();
    char const* text = format.c_str() ? format.c_str() : "";
    std::vector<FormatPiece> pieces;
    if (!ParseIntegerFormat(text, &pieces) || CountConversions(pieces) < least ||
        CountConversions(pieces) > most) {
        Refuse(what, " is not a numbered name: ", text);
        return false;
    }
    std::string out;
    std::size_t next = 0;
    for (FormatPiece const& piece : pieces) {
        if (!piece.conversion) {
            out += piece.text;
        } else {
            char buffer[kMaxName];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
            int const length = std::snprintf(buffer, sizeof buffer, piece.text.c_str(), numbers[next++]);
#pragma GCC diagnostic pop
            if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
                out.assign(kMaxName, ' ');
                break;
            }
            out += buffer;
        }
        if (out.size() >= kMaxName)
            break;
    }
    if (out.size() >= kMaxName) {
        Refuse(what, " is too long: ", text);
        return false;
    }
    *name = str(out.c_str(), out.size());
    return true;
}

}  // namespace

bool nbFormatNumberedName(str const& format, int number, char const* what, str* name)
{
    return FormatNumbers(format, &number, 1, 1, what, name);
}

bool nbFormatNumberedName(str const& format, std::initializer_list<int> numbers, char const* what, str* name)
{
    return FormatNumbers(format, numbers.begin(), 0, numbers.size(), what, name);
}
