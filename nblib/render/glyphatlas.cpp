/*
 * Packs glyph coverage into square GL textures by shelves. Allocate tries every page's existing
 * shelves, then a new shelf at a page's bottom, then a new page from AddPage, up to a limit fixed
 * when the first page is made. Callers write bytes into a page's memory copy of the coverage and
 * mark the changed rows with MarkDirty; Upload then sends each page's dirty band as white texels
 * whose alpha is the coverage. EvictOldest empties the page touched least recently and gives it a
 * new generation, so slots handed out on it fail IsValid; mStamp moves on every eviction and
 * release.
 */
#include "nblib/render/glyphatlas.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "nblib/render/gldisplay.h"
#include "nblib/render/texture.h"
#include "nblib/render/texturedata.h"

namespace {

// 1024 is the largest surface every display here takes; four pages hold the
// renditions of several faces and sizes at every quarter-pixel phase.
int gPageSide = 1024;
int gMaxPages = 4;

// Shelf heights go up in steps, so that glyphs of one size share shelves.
constexpr int kShelfStep = 4;

} // namespace

TGlyphAtlas::~TGlyphAtlas()
{
    Release();
}

void TGlyphAtlas::SetPageLimits(int side, int pages)
{
    // Clamped to at least 16 texels and one page. An atlas reads these values only in AddPage when
    // its first page is made, so atlases that already have pages keep their old limits.
    gPageSide = std::max(side, 16);
    gMaxPages = std::max(pages, 1);
}

int TGlyphAtlas::GetPageSide()
{
    return gPageSide;
}

// On the first page the limits are copied into the atlas, so one atlas never mixes page sizes. A
// texture is refused if its storage is not GL, has no GL name, or has a surface width other than
// the side, because coverage rows are exactly mSide bytes and Upload sends them at that pitch.
bool TGlyphAtlas::AddPage()
{
    if (mPages.empty()) {
        mSide = gPageSide;
        mMaxPages = gMaxPages;
    }
    if (static_cast<int>(mPages.size()) >= mMaxPages)
        return false;
    std::shared_ptr<TTexture> texture = TTexture::Create(static_cast<unsigned int>(mSide),
                                                         static_cast<unsigned int>(mSide), true);
    TGLTextureData* storage = nbGLStorage(texture);
    if (!storage || storage->GetTextureName() == TGLTextureData::kNoTexture ||
        storage->mSurfaceWidth != static_cast<unsigned int>(mSide))
        return false;
    Page page;
    page.texture = std::move(texture);
    page.coverage.assign(static_cast<size_t>(mSide) * mSide, 0);
    // Generations come from one counter per atlas, so a new or emptied page gets a number that has
    // not been handed out before.
    page.generation = ++mNextGeneration;
    // Uploaded whole at first: the cleared texture's colour is not the
    // atlas's white.
    page.dirtyTop = 0;
    page.dirtyBottom = mSide;
    mPages.push_back(std::move(page));
    return true;
}

bool TGlyphAtlas::AllocateIn(Page& page, int width, int height, Slot* slot)
{
    // The height is rounded up to a multiple of 4: a 9-texel glyph takes a 12-high shelf, and it
    // shares that shelf only with glyphs that also round to 12.
    int const shelfHeight = (height + kShelfStep - 1) / kShelfStep * kShelfStep;
    for (Shelf& shelf : page.shelves) {
        // First fit: the first shelf of exactly this height that still has room to the right. The
        // page index in the slot comes from the page's position in mPages, so page must be an
        // element of mPages.
        if (shelf.height == shelfHeight && shelf.x + width <= mSide) {
            *slot = Slot{static_cast<int>(&page - mPages.data()), page.generation, shelf.x, shelf.y};
            shelf.x += width;
            return true;
        }
    }
    // When no shelf fits, a new shelf opens at the page's bottom. It fails only when it would run
    // past the page's side.
    if (page.bottom + shelfHeight > mSide)
        return false;
    page.shelves.push_back(Shelf{page.bottom, shelfHeight, width});
    *slot = Slot{static_cast<int>(&page - mPages.data()), page.generation, 0, page.bottom};
    page.bottom += shelfHeight;
    return true;
}

bool TGlyphAtlas::Allocate(int width, int height, Slot* slot)
{
    // Before any page exists, the limit is the global side that the first page will take.
    int const side = mPages.empty() ? gPageSide : mSide;
    if (width <= 0 || height <= 0 || width > side || height > side)
        return false;
    for (Page& page : mPages) {
        if (AllocateIn(page, width, height, slot))
            return true;
    }
    // A block that no existing page can take goes on a new page. At the page limit this fails, and
    // making room is left to the caller through EvictOldest.
    return AddPage() && AllocateIn(mPages.back(), width, height, slot);
}

void TGlyphAtlas::EvictOldest()
{
    if (mPages.empty())
        return;
    // The least recently touched page wins. Pages never touched keep lastUse 0 and are picked
    // first; on a tie the comparison is strict, so the earliest page in mPages is chosen.
    Page* oldest = &mPages[0];
    for (Page& page : mPages) {
        if (page.lastUse < oldest->lastUse)
            oldest = &page;
    }
    // Only the memory copy, the shelves and the generation are reset here. The texture itself is
    // not touched.
    std::fill(oldest->coverage.begin(), oldest->coverage.end(), 0);
    oldest->shelves.clear();
    oldest->bottom = 0;
    oldest->generation = ++mNextGeneration;
    ++mEvictions;
    ++mStamp;
}

bool TGlyphAtlas::IsValid(Slot const& slot) const
{
    return slot.page >= 0 && slot.page < static_cast<int>(mPages.size()) &&
           mPages[slot.page].generation == slot.generation;
}

void TGlyphAtlas::MarkDirty(int page, int y0, int y1)
{
    Page& p = mPages[page];
    // An empty range (bottom <= top, as Upload leaves it) is replaced outright. Otherwise the
    // range grows to cover both: rows 10 to 20, then 40 to 44, give 10 to 44.
    if (p.dirtyBottom <= p.dirtyTop) {
        p.dirtyTop = y0;
        p.dirtyBottom = y1;
    } else {
        p.dirtyTop = std::min(p.dirtyTop, y0);
        p.dirtyBottom = std::max(p.dirtyBottom, y1);
    }
}

void TGlyphAtlas::Upload()
{
    for (Page& page : mPages) {
        if (page.dirtyBottom <= page.dirtyTop)
            continue;
        TGLTextureData* storage = nbGLStorage(page.texture);
        if (!storage)
            continue;
        // Whole rows: white texels whose alpha is the coverage.
        size_t const begin = static_cast<size_t>(page.dirtyTop) * mSide;
        size_t const end = static_cast<size_t>(page.dirtyBottom) * mSide;
        mUpload.resize(end - begin);
        for (size_t i = begin; i < end; ++i)
            mUpload[i - begin].mValue = 0x00FFFFFFu | static_cast<unsigned int>(page.coverage[i]) << 24;
        // This runs for each page just before its bind, because the bind and the pixel-store
        // changes below alter GL state that the handler tracks.
        TGLDisplayHandler::BeforeDirectGL();
        glBindTexture(GL_TEXTURE_2D, storage->GetTextureName());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, page.dirtyTop, mSide, page.dirtyBottom - page.dirtyTop, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, mUpload.data());
        // The range is reset to empty, so the next MarkDirty starts a fresh range.
        page.dirtyTop = page.dirtyBottom = 0;
    }
}

void TGlyphAtlas::Release()
{
    if (mPages.empty())
        return;
    // Clearing mPages drops the texture pointers. The handler's batch is dealt with first because
    // it may still refer to those textures.
    TGLDisplayHandler::BeforeDirectGL();
    mPages.clear();
    ++mStamp;
}
