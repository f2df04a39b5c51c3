// Image files made in memory with the same libraries the decoders use.
#pragma once

#include <map>
#include <string>
#include <vector>

using TBytes = std::vector<unsigned char>;

// PNG of the given colour type and bit depth; `samples` holds the rows
// packed as the format says (big-endian for 16-bit samples).
struct TPngSpec {
    int width = 1, height = 1;
    int colourType = 6;  // PNG_COLOR_TYPE_RGB_ALPHA
    int bitDepth = 8;
    TBytes samples;
    std::vector<unsigned char> palette;  // r, g, b triples
    std::vector<unsigned char> trns;     // palette alphas, or for RGB two-byte r, g, b
    double gamma = 0;                    // a gAMA chunk when above 0
};
TBytes MakePng(TPngSpec const& spec);

// 8-bit RGB (3 components) or grey (1 component) JPEG at quality 100.
TBytes MakeJpeg(int width, int height, int components, TBytes const& samples);

// JPEG-2000 (JP2 boxes, or a raw code stream) with `components` planes of
// width x height samples of the given precision, lossless.
TBytes MakeJp2(int width, int height, std::vector<std::vector<int>> const& planes, int precision, bool codestream,
               bool grey, bool lastIsAlpha);

// Keeps test files alive and registers them as memory files by name.
class TMemoryFiles {
public:
    ~TMemoryFiles();
    void Add(std::string const& name, TBytes bytes);

private:
    std::map<std::string, TBytes> mFiles;
};
