// The texture loader: option words, extension probing, alpha images,
// surface sizing, then the storage's CreateSurface with the pixels.
#include "nblib/render/texturedata.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "nblib/base/config.h"
#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/render/imagefile.h"
#include "nblib/render/renderer.h"

namespace {

bool Contains(str const& text, char const* part)
{
    return text.find(str(part)) != str::npos;
}

enum EImageKind { kKindNone, kKindPng, kKindJpeg, kKindJp2 };

EImageKind KindOf(str const& name)
{
    // These are substring tests, not suffix tests, and .png is tried first, so "a.png.jpg" counts
    // as PNG.
    if (Contains(name, ".png"))
        return kKindPng;
    if (Contains(name, ".jpg"))
        return kKindJpeg;
    if (Contains(name, ".jp2"))
        return kKindJp2;
    return kKindNone;
}

// Each buffer is freed by the decoder that produced it; kKindNone frees nothing.
void FreeImage(EImageKind kind, unsigned char* pixels)
{
    switch (kind) {
    case kKindPng: EzPngFreeImage(pixels); break;
    case kKindJpeg: EzJpegFreeImage(pixels); break;
    case kKindJp2: EzJp2FreeImage(pixels); break;
    default: break;
    }
}

// A decoded buffer, released with its decoder's call.
struct TDecoded {
    EImageKind kind = kKindNone;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, side = 0, alpha = 0;

    // Freeing in the destructor covers every early return in LoadFile after a decode.
    ~TDecoded() { FreeImage(kind, pixels); }

    bool Decode(str const& name, EImageKind as)
    {
        kind = as;
        // The key output of the PNG decoder is not used.
        unsigned long key = 0;
        switch (as) {
        case kKindPng: return EzPngLoadImage(name.c_str(), &pixels, &width, &height, &side, &key, &alpha);
        case kKindJpeg: return EzJpegLoadImage(name.c_str(), &pixels, &width, &height, &side);
        case kKindJp2: return EzJp2LoadImage(name.c_str(), &pixels, &width, &height, &side, &alpha);
        default: return false;
        }
    }
};

// An image refused for its size says so once per file, naming it: a
// picture that silently fails to load shows as nothing at all.
void ReportOversize(str const& name, unsigned int w, unsigned int h)
{
    // The static mutex and set make the report appear once per name across the whole process,
    // including from several threads.
    static std::mutex guard;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(guard);
    if (!reported.insert(name.c_str()).second)
        return;
    WriteDbg("Image %s is %u x %u: a side above %u pixels is refused without the \"slow\" option", name.c_str(), w,
             h, kMaxSurfaceSide);
}

}  // namespace

bool TTextureData::LoadFile(char const* file, char const* mask)
{
    str name(file ? file : "");
    str suffix;
    // Options follow the last '?' and are matched as substrings anywhere in it, e.g.
    // "a.png?alpha,mipmap"; "slow" also sets memory-only, which lifts the size limit further down.
    unsigned int q = name.find('?', str::kBackward);
    if (q != str::npos) {
        suffix = name.substr(q);
        name = name.substr(0, static_cast<int>(q));
        if (Contains(suffix, "slow"))
            mFlags |= kTexSimple | kTexMemoryOnly;
        if (Contains(suffix, "simple"))
            mFlags |= kTexSimple;
        if (Contains(suffix, "alpha")) {
            mFlags |= kTexAlpha;
            mFlags &= ~kTexAutoAlpha;
        }
        if (Contains(suffix, "mipmap"))
            mFlags |= kTexMipmap;
    }

    // A missing name that already has a known extension fails; otherwise .png, .jpg and .jp2 are
    // tried in that order with the options added back, so "logo?alpha" tries "logo.png?alpha"
    // first, and the recursive call reads the options again.
    if (!TFile::Exists(name)) {
        if (KindOf(name) != kKindNone)
            return false;
        for (char const* ext : {".png", ".jpg", ".jp2"}) {
            str probe = name + str(ext) + suffix;
            if (LoadFile(probe.c_str(), mask))
                return true;
        }
        return false;
    }

    str maskName(mask ? mask : "");
    // A missing mask with an explicit extension fails; otherwise .jpg is tried before .png.
    if (mask && !TFile::Exists(maskName)) {
        if (Contains(maskName, ".png") || Contains(maskName, ".jpg"))
            return false;
        str withJpg = maskName + str(".jpg");
        if (LoadFile(name.c_str(), withJpg.c_str()))
            return true;
        str withPng = maskName + str(".png");
        return LoadFile(name.c_str(), withPng.c_str());
    }

    EImageKind kind = KindOf(name);
    TDecoded image;
    switch (kind) {
    case kKindPng:
    case kKindJp2:
        if (!image.Decode(name, kind))
            return false;
        // With automatic alpha, the alpha flag follows whether the decoder reported an alpha
        // channel.
        if (mFlags & kTexAutoAlpha) {
            if (image.alpha)
                mFlags |= kTexAlpha;
            else
                mFlags &= ~kTexAlpha;
        }
        break;
    case kKindJpeg: {
        // When the configuration enables it, "sky.jpg" takes "sky.mask.png" as its mask if that
        // file exists, replacing any mask that was passed in.
        unsigned int dot = name.find(str(".jpg"), str::kBackward);
        str autoMask = name.substr(0, static_cast<int>(dot)) + str(".mask.png");
        if (TConfig::GetConfig(str(TConfig::kAutoMergeMask), str()).to_int() != 0 && TFile::Exists(autoMask)) {
            mFlags |= kTexAlpha;
            mFlags &= ~kTexAutoAlpha;
            maskName = autoMask;
            mask = maskName.c_str();
        }
        if (!image.Decode(name, kind))
            return false;
        break;
    }
    default:
        return false;
    }

    if (mask) {
        EImageKind maskKind = Contains(maskName, ".png") ? kKindPng
                              : Contains(maskName, ".jpg") ? kKindJpeg
                                                           : kKindNone;
        if (maskKind != kKindNone) {
            TDecoded alphaImage;
            if (!alphaImage.Decode(maskName, maskKind))
                return false;
            // Byte 2 of each mask pixel becomes the alpha byte of the image pixel over side × side
            // pixels; a mask whose side differs is ignored and the load still succeeds.
            if (alphaImage.side == image.side) {
                size_t count = static_cast<size_t>(image.side) * static_cast<size_t>(image.side);
                for (size_t i = 0; i < count; ++i)
                    image.pixels[i * 4 + 3] = alphaImage.pixels[i * 4 + 2];
            }
        }
    }

    unsigned int w = static_cast<unsigned int>(image.width);
    unsigned int h = static_cast<unsigned int>(image.height);
    unsigned int side = static_cast<unsigned int>(image.side);
    unsigned int surfaceWidth, surfaceHeight;
    // Square surfaces are used only for textures that are not simple and only when the renderer
    // asks for squares; otherwise each side is sized by nbPowerOfTwo.
    if (!(mFlags & kTexSimple) && TRenderer::GetInstance()->GetTextureSquareFlag()) {
        surfaceWidth = surfaceHeight = side;
    } else {
        surfaceWidth = nbPowerOfTwo(w);
        surfaceHeight = nbPowerOfTwo(h);
    }
    // Memory-only textures, which the "slow" option sets, bypass the size limit.
    if ((surfaceWidth > kMaxSurfaceSide || surfaceHeight > kMaxSurfaceSide) && !(mFlags & kTexMemoryOnly)) {
        ReportOversize(name, w, h);
        return false;
    }

    // Rows become surface-width pixels long.
    TColor32* pixels = reinterpret_cast<TColor32*>(image.pixels);
    // The decoded rows are side pixels apart and are packed down to surfaceWidth; row 0 is already
    // in place, and each destination lies before its source.
    if (side > surfaceWidth && surfaceHeight > 1) {
        for (unsigned int row = 1; row < surfaceHeight; ++row)
            memmove(pixels + static_cast<size_t>(row) * surfaceWidth, pixels + static_cast<size_t>(row) * side,
                    surfaceWidth * sizeof(TColor32));
    }

    // The name keeps the option suffix and is set only on success, which marks the storage as
    // loaded from a file for the destructor.
    mName = str(file);
    mMaskName = mask ? maskName : str();
    CreateSurface(surfaceWidth, surfaceHeight, false, pixels);
    // The padding centres the image in the surface; e.g. 300 pixels in a 512-wide surface gives a
    // pad of 106.
    mPadX = (surfaceWidth - w) / 2;
    mPadY = (surfaceHeight - h) / 2;
    mWidth = w;
    mHeight = h;
    return true;
}

str TTextureData::TextureHandle(str name, bool alpha, bool mipmap, bool simple)
{
    str key = name;
    // Backslashes become slashes so that both spellings share a key, and the tags follow in the
    // fixed order a, m, s; "ui\a.png" with alpha becomes "ui/a.png:a:tex".
    key.replace(str("\\"), str("/"), str::kAll);
    if (alpha)
        key += str(":a");
    if (mipmap)
        key += str(":m");
    if (simple)
        key += str(":s");
    return key + str(":tex");
}

str TTextureData::TextureHandle(str name, str mask, bool mipmap, bool simple)
{
    // Merged keys join the image and the mask with ':' and do not normalise slashes.
    str key = name + str(":") + mask;
    if (mipmap)
        key += str(":m");
    if (simple)
        key += str(":s");
    return key + str(":tex");
}
