// Numbered image names from formats that map descriptions give: any format
// is either refused or formats one number into a name of bounded length; a
// crash or a sanitizer report is a fault.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/adventure/mapscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first four bytes choose the number, the rest is the format.
    int number = 0;
    if (size >= 4) {
        std::memcpy(&number, data, 4);
        data += 4;
        size -= 4;
    }
    std::string const format(reinterpret_cast<char const*>(data), size);
    str name;
    if (nbFormatNumberedName(str(format.c_str()), number, "Fuzzed", &name)) {
        if (name.length() >= 512)
            std::abort();
    } else if (name.length() != 0) {
        std::abort();
    }
    return 0;
}
