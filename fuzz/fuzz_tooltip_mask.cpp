// The inventory tool tip's text mask from data: any mask is either kept
// (holding exactly one "%s") or replaced by "%s", and applying the kept
// mask to any name never reads past either string; a crash or a sanitizer
// report is a fault.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/adventure/gameplaytooltip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Up to the first zero byte is the mask, the rest the name.
    char const* text = reinterpret_cast<char const*>(data);
    size_t const maskLength = strnlen(text, size);
    std::string const mask(text, maskLength);
    std::string const name = maskLength < size ? std::string(text + maskLength + 1, size - maskLength - 1) : "";
    str const kept = GameplayToolTip::CheckTextMask(str(mask.c_str()));
    if (!std::strstr(kept.c_str(), "%s"))
        std::abort();
    str const shown = GameplayToolTip::ApplyTextMask(kept, str(name.c_str()));
    if (shown.length() > kept.length() + std::strlen(name.c_str()))
        std::abort();
    return 0;
}
