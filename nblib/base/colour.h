// Colours: four float channels, and the packed 32-bit pixel word.
#pragma once

// Channels nominally 0..1.
struct TColor {
    float r = 0, g = 0, b = 0, a = 0;
};

// 0xAARRGGBB: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7. In memory
// on little-endian machines: blue, green, red, alpha.
struct TColor32 {
    unsigned int mValue;

    TColor32() : mValue(0) {}
    TColor32(unsigned int v) : mValue(v) {}
    TColor32(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    // Each channel becomes the integer part of channel x 255: no rounding.
    TColor32(TColor const& c);

    unsigned char Alpha() const { return static_cast<unsigned char>(mValue >> 24); }
    unsigned char Red() const { return static_cast<unsigned char>(mValue >> 16); }
    unsigned char Green() const { return static_cast<unsigned char>(mValue >> 8); }
    unsigned char Blue() const { return static_cast<unsigned char>(mValue); }

    // Each setter replaces its own byte and nothing else.
    void SetAlpha(unsigned char v) { SetByte(24, v); }
    void SetRed(unsigned char v) { SetByte(16, v); }
    void SetGreen(unsigned char v) { SetByte(8, v); }
    void SetBlue(unsigned char v) { SetByte(0, v); }

    bool operator==(TColor32 const& o) const { return mValue == o.mValue; }

private:
    void SetByte(int shift, unsigned char v) {
        mValue = (mValue & ~(0xFFu << shift)) | (static_cast<unsigned int>(v) << shift);
    }
};
