// Numbered image names from formats that descriptions give: any format is
// either refused or formats its numbers into a name of bounded length; the
// one-number form and the counted form given that one number agree; a crash
// or a sanitizer report is a fault.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/adventure/mapscript.h"

namespace {

// A made name is short; a refused one is empty.
void Check(bool made, str const& name)
{
    if (made ? name.length() >= 512 : name.length() != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first four bytes choose the number, the rest is the format.
    int number = 0;
    if (size >= 4) {
        std::memcpy(&number, data, 4);
        data += 4;
        size -= 4;
    }
    std::string const text(reinterpret_cast<char const*>(data), size);
    str const format(text.c_str());

    str one;
    bool const single = nbFormatNumberedName(format, number, "Fuzzed", &one);
    Check(single, one);

    // The counted form: with the one number it makes what the one-number
    // form makes whenever that accepts the format.
    str counted;
    bool const alone = nbFormatNumberedName(format, {number}, "Fuzzed", &counted);
    Check(alone, counted);
    if (single && (!alone || !(counted == one)))
        std::abort();

    // With a second number (a journal entry's line).
    str pair;
    Check(nbFormatNumberedName(format, {number, number ^ 0x5a5a5a5a}, "Fuzzed", &pair), pair);
    return 0;
}
