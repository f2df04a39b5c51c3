/*
 * Keeps one process-wide cache of vector fonts by name, each loaded on first request through a
 * chain: the built-in image for the default name, else the named file, else the fallback file,
 * else the built-in image again. The cache object and a generation counter live at file level.
 * DeleteInstance frees every cached font and bumps the generation, so code holding font pointers
 * can tell that those pointers are gone.
 */
#include "nblib/render/fontdata.h"

#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/render/builtinfont.h"
#include "nblib/render/mvecfont.h"

namespace {

TFontData* gFontData = nullptr;
unsigned long gGeneration = 0;

// A font on the whole file of that name; null when it cannot be opened or
// is no font (reported: its text would otherwise be blank without a word).
TMvecFont* ReadFont(str const& name, unsigned int* opens)
{
    // Empty names and names that nbIsContainedName rejects are never opened.
    if (!name.length() || !nbIsContainedName(name))
        return nullptr;
    TFile* file = nb_open(name.c_str(), kFileRead);
    // Every open attempt is counted, failed ones included, which is what GetOpenCount reports.
    ++*opens;
    if (!file)
        return nullptr;
    nb_seek(file, 0, kSeekEnd);
    long size = nb_tell(file);
    nb_seek(file, 0, kSeekStart);
    if (size < 0)
        size = 0;
    // At least one byte is allocated, so an empty file still gets a buffer; a read size of 0 then
    // fails the font check.
    auto* image = new unsigned char[size ? size : 1];
    unsigned long got = size ? nb_read(file, image, static_cast<unsigned long>(size)) : 0;
    nb_close(file);
    if (!TMvecFont::IsFontImage(image, got)) {
        WriteDbg("Font %s is damaged (no MVC4 header or glyph table); a fallback font is used", name.c_str());
        delete[] image;
        return nullptr;
    }
    return new TMvecFont(image, got);
}

} // namespace

TFontData::~TFontData()
{
    for (auto& entry : mFonts)
        delete entry.second;
}

TFontData* TFontData::GetInstance()
{
    if (!gFontData)
        gFontData = new TFontData;
    return gFontData;
}

void TFontData::DeleteInstance()
{
    delete gFontData;
    gFontData = nullptr;
    // The generation rises even when no instance existed, which tells holders to drop their font
    // pointers.
    ++gGeneration;
}

unsigned long TFontData::GetGeneration()
{
    return gGeneration;
}

TMvecFont* TFontData::Load(str const& name)
{
    // The default name never touches the file system and is cached like any other name.
    if (name == str(kDefaultName))
        return nbNewBuiltinFont();
    if (TMvecFont* font = ReadFont(name, &mOpenCount))
        return font;
    if (TMvecFont* font = ReadFont(str(kFallbackFile), &mOpenCount))
        return font;
    return nbNewBuiltinFont();
}

TMvecFont* TFontData::GetMvec(str name)
{
    auto it = mFonts.find(name);
    if (it != mFonts.end())
        return it->second;
    TMvecFont* font = Load(name);
    // A fallback result is cached under the name that was asked for, so a missing file is tried
    // only once per name until the cache is deleted.
    mFonts[name] = font;
    return font;
}
