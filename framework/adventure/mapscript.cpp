#include "framework/adventure/mapscript.h"

#include <cstdio>
#include <string>

#include "framework/core/logerror.h"
#include "framework/motion/transformmanager.h"
#include "nblib/script/luaobject.h"

namespace {

// Whether the format holds exactly one conversion of an int: %[flags][width]
// then d or i, with no precision or length modifier.
bool OneIntegerConversion(char const* format)
{
    int conversions = 0;
    for (char const* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '0')
            ++p;
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 3) {
            ++p;
            ++digits;
        }
        if (*p != 'd' && *p != 'i')
            return false;
        ++conversions;
    }
    return conversions == 1;
}

}  // namespace

bool nbFormatNumberedName(str const& format, int number, char const* what, str* name)
{
    *name = str();
    char const* text = format.c_str();
    if (!text || !OneIntegerConversion(text)) {
        std::string const message = std::string(what) + " is not a numbered name: " + (text ? text : "");
        LogError(message.c_str(), str(__FILE__), __LINE__, false);
        return false;
    }
    char buffer[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    int const length = std::snprintf(buffer, sizeof buffer, text, number);
#pragma GCC diagnostic pop
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer) {
        std::string const message = std::string(what) + " is too long: " + text;
        LogError(message.c_str(), str(__FILE__), __LINE__, false);
        return false;
    }
    *name = str(buffer);
    return true;
}
