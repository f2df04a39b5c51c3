#include "nblib/base/colour.h"

namespace {

// Truncates channel x 255 to a byte. Below 0 (and NaN) gives 0; above 1,
// outside the channel's range, clamps to 255.
unsigned int ChannelByte(float v) {
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<unsigned int>(v * 255.0f);
}

}  // namespace

TColor32::TColor32(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
    : mValue((static_cast<unsigned int>(a) << 24) | (static_cast<unsigned int>(r) << 16) |
             (static_cast<unsigned int>(g) << 8) | b) {}

TColor32::TColor32(TColor const& c)
    : TColor32(static_cast<unsigned char>(ChannelByte(c.r)), static_cast<unsigned char>(ChannelByte(c.g)),
               static_cast<unsigned char>(ChannelByte(c.b)), static_cast<unsigned char>(ChannelByte(c.a))) {}
