// Synthetic fonts for text tests, served to the font cache as memory files.
//
// The box font: 'W' reaches 80 design units up and 'g' 20 down, so a run's
// scale is 0.8 x size x 4 / 100 quarter pixels per unit (0.64 at size 20).
// Every printable ASCII character is a box 50 units wide and 80 high on the
// baseline, advancing 50 (8 pixels at size 20); the blank advances 25 and
// draws nothing; the soft hyphen (U+00AD) is a box 30 wide.
// The fallback font ("fonts/default.mvec") holds a few characters the box
// font lacks (U+263A, U+2605), as boxes 100 units wide.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/render/fontdata.h"
#include "nblib/render/minivecdraw.h"
#include "nblib/render/textgraphic.h"
#include "tests/render/mvecbuilder.h"

namespace textfonts {

inline std::vector<unsigned char> BoxFont()
{
    std::vector<TestGlyph> glyphs;
    for (uint32_t c = 32; c < 127; ++c) {
        TestGlyph g{c};
        if (c == ' ') {
            g.advance = 25;
        } else {
            g.maxX = 50;
            g.advance = 50;
            g.top = -80;
            g.bottom = c == 'g' ? 20 : 0;
            g.program = TestProgram().Region().Rect(0, -80, 50, c == 'g' ? 20 : 0).End().bytes;
        }
        glyphs.push_back(g);
    }
    TestGlyph soft{0xAD};
    soft.maxX = 30;
    soft.advance = 30;
    soft.top = -40;
    soft.bottom = -30;
    soft.program = TestProgram().Region().Rect(0, -40, 30, -30).End().bytes;
    glyphs.push_back(soft);
    return BuildMvecImage(glyphs);
}

inline std::vector<unsigned char> FallbackFont()
{
    std::vector<TestGlyph> glyphs;
    for (uint32_t c : {uint32_t('W'), uint32_t(0x263A), uint32_t(0x2605)}) {
        TestGlyph g{c};
        g.maxX = 100;
        g.advance = 100;
        g.top = -80;
        g.bottom = 20;
        g.program = TestProgram().Region().Rect(0, -80, 100, 20).End().bytes;
        glyphs.push_back(g);
    }
    return BuildMvecImage(glyphs);
}

// Forgets every cached font (and the rasteriser's spans over them) and
// serves the synthetic fonts; "fonts/garbage.mvec" holds no font at all,
// "fonts/empty.mvec" is a font without glyphs.
inline void ServeFonts(bool withFallback = true)
{
    static std::vector<unsigned char> box = BoxFont();
    static std::vector<unsigned char> fallback = FallbackFont();
    static std::vector<unsigned char> garbage(300, 0x5A);
    static std::vector<unsigned char> empty = BuildMvecImage({});
    TNbMiniVecDraw::DeleteInstance();
    TFontData::DeleteInstance();
    TFile::ShutDownFileSystem();
    TFile::AddMemoryFile(str("fonts/box.mvec"), box.data(), static_cast<unsigned int>(box.size()));
    TFile::AddMemoryFile(str("fonts/garbage.mvec"), garbage.data(), static_cast<unsigned int>(garbage.size()));
    TFile::AddMemoryFile(str("fonts/empty.mvec"), empty.data(), static_cast<unsigned int>(empty.size()));
    if (withFallback)
        TFile::AddMemoryFile(str("fonts/default.mvec"), fallback.data(), static_cast<unsigned int>(fallback.size()));
}

#ifdef NB_BIN_DIR
// Reads one of the build's staged fonts ("sans", "serif", ...: made from
// DejaVu) into bytes and serves it as "fonts/<name>.mvec"; bytes must
// outlive the serving. False, with nothing served, when the build has not
// staged it.
inline bool ServeStagedFont(std::vector<char>& bytes, std::string const& name)
{
    std::string const file = "fonts/" + name + ".mvec";
    std::ifstream in(NB_BIN_DIR "/assets/" + file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    TFile::AddMemoryFile(str(file.c_str()), bytes.data(), static_cast<unsigned int>(bytes.size()));
    return true;
}

inline bool ServeStagedSans(std::vector<char>& bytes)
{
    return ServeStagedFont(bytes, "sans");
}
#endif

inline void ForgetFonts()
{
    TNbMiniVecDraw::DeleteInstance();
    TFontData::DeleteInstance();
    TFile::ShutDownFileSystem();
}

} // namespace textfonts
