// TFontData: the vector-font cache. Fonts are found by name, loaded on first
// use and kept until shut-down: the glyph rasteriser keys its span cache by
// glyph program address, so a font must not move while it lives.
#pragma once

#include <map>

#include "nblib/base/str.h"

class TMvecFont;

class TFontData {
public:
    TFontData() = default;
    ~TFontData();
    TFontData(TFontData const&) = delete;
    TFontData& operator=(TFontData const&) = delete;

    // The process's cache, made on first use.
    static TFontData* GetInstance();
    // Deletes the cache and every font in it. The rasteriser's span cache
    // refers to their programs, so the rasteriser goes first.
    static void DeleteInstance();

    // The cached font of that name, loaded on first use; never null.
    // "__DEFAULT" is the built-in font. A name that cannot be opened (or
    // would leave its folder) gets "fonts/default.mvec", else the built-in
    // font, cached under the asked name.
    TMvecFont* GetMvec(str name);

    // Files opened so far (for tests).
    unsigned int GetOpenCount() const { return mOpenCount; }
    // Changes whenever the fonts a layout may point at go with the cache.
    static unsigned long GetGeneration();

    static constexpr char const* kDefaultName = "__DEFAULT";
    static constexpr char const* kFallbackFile = "fonts/default.mvec";

private:
    TMvecFont* Load(str const& name);

    std::map<str, TMvecFont*> mFonts;
    unsigned int mOpenCount = 0;
};
