// TGlyphAtlas: the textures that keep the glyph rasteriser's coverage for
// drawing on the screen. Each page is a square texture packed in shelves;
// the coverage is written into a copy held in memory and uploaded, only the
// changed rows, before anything drawn from it reaches the graphics library.
// Pages are added as they fill, up to a limit; past it the page used least
// recently is emptied and packed again. A slot remembers its page's
// generation, so a slot on an emptied page is known to be gone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nblib/base/colour.h"

class TTexture;

class TGlyphAtlas {
public:
    struct Slot {
        int page = -1;
        unsigned int generation = 0;
        int x = 0, y = 0;
    };

    TGlyphAtlas() = default;
    ~TGlyphAtlas();
    TGlyphAtlas(TGlyphAtlas const&) = delete;
    TGlyphAtlas& operator=(TGlyphAtlas const&) = delete;

    // The side of a page and the most pages, for atlases made after the
    // call (tests fill small pages).
    static void SetPageLimits(int side, int pages);
    static int GetPageSide();
    // The side of this atlas's pages.
    int GetSide() const { return mPages.empty() ? GetPageSide() : mSide; }

    // A free block of width x height texels; false when every page is full
    // and no page may be added (EvictOldest then makes room) or the block
    // is larger than a page, or no texture can be made.
    bool Allocate(int width, int height, Slot* slot);
    // Empties the page used least recently; what was drawn from it must
    // have reached the renderer's batch (it is drawn before the upload).
    void EvictOldest();
    bool IsValid(Slot const& slot) const;
    // The coverage of a page, one byte a texel, GetPageSide() bytes a row.
    uint8_t* Coverage(int page) { return mPages[page].coverage.data(); }
    void MarkDirty(int page, int y0, int y1);
    void Touch(int page) { mPages[page].lastUse = ++mClock; }
    // Uploads what changed; the renderer's batch is drawn first.
    void Upload();
    std::shared_ptr<TTexture> const& GetTexture(int page) const { return mPages[page].texture; }

    // Drops every page (their textures with the GL context that made them).
    void Release();

    int GetPageCount() const { return static_cast<int>(mPages.size()); }
    // Pages emptied to make room so far.
    unsigned long GetEvictionCount() const { return mEvictions; }
    // Changes whenever a page is emptied or dropped: what was drawn from the
    // atlas before may no longer be there.
    unsigned long GetStamp() const { return mStamp; }

private:
    struct Shelf {
        int y, height, x;
    };
    struct Page {
        std::shared_ptr<TTexture> texture;
        std::vector<uint8_t> coverage;
        std::vector<Shelf> shelves;
        int bottom = 0;
        int dirtyTop = 0, dirtyBottom = 0;
        unsigned int generation = 1;
        unsigned long lastUse = 0;
    };

    bool AllocateIn(Page& page, int width, int height, Slot* slot);
    bool AddPage();

    std::vector<Page> mPages;
    int mSide = 0;
    int mMaxPages = 0;
    unsigned long mClock = 0;
    unsigned long mEvictions = 0;
    unsigned long mStamp = 0;
    unsigned int mNextGeneration = 1;
    std::vector<TColor32> mUpload;
};
