/*
 * Implements animated textures. Get looks an animation up in the asset manager by its handle, or
 * else creates one, registers it, reads its description and loads its sheet, and removes the entry
 * again if either step fails. ParseAnimation finds the description file, reads it into the record
 * and checks the sheet names; LoadTextures then loads the sheet with its mask. The record's
 * current frame drives the size queries and DrawSprite, which cuts that frame's rectangle out of
 * the sheet.
 */
#include "nblib/render/animtexture.h"

#include "nblib/assets/assetmanager.h"
#include "nblib/assets/assetmap.h"
#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/texturedata.h"

namespace {

// Sums and differences of values from a file wrap instead of overflowing.
int Add(int a, int b)
{
    // The arithmetic is done in unsigned int, which wraps modulo 2^32 instead of overflowing. On
    // the usual two's-complement targets Add(INT_MAX, 1) gives INT_MIN.
    return static_cast<int>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b));
}

int Sub(int a, int b)
{
    return static_cast<int>(static_cast<unsigned int>(a) - static_cast<unsigned int>(b));
}

// A sheet or mask name from a description names a file in the
// description's folder: it may not climb out of it, start at the root or
// name another place with a prefix.
bool IsSheetName(str const& name)
{
    // Any colon is refused, so prefixes such as a drive letter never reach the loader.
    return nbIsContainedName(name) && name.find(':') == str::npos;
}

}  // namespace

TAnimatedTexture::TAnimatedTexture(str name) : mAnim(new TRecord)
{
    mAnim->mAssetName = name;
}

TAnimatedTexture::~TAnimatedTexture() = default;

str TAnimatedTexture::GetHandle(str name, str image, str mask)
{
    // Example: name "anims/walk" with empty image and mask gives "anims/walk::".
    return name + str(":") + image + str(":") + mask;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(str name, str image, str mask)
{
    str key = GetHandle(name, image, mask);
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager) {
        if (std::shared_ptr<TAnimatedTexture> found = nbAssetCast<TAnimatedTexture>(manager->GetAsset(key)))
            return found;
    }
    std::shared_ptr<TAnimatedTexture> anim(new TAnimatedTexture(name));
    // The asset is added before reading, so every failure path below has to remove the key again.
    if (manager)
        manager->AddAsset(key, anim);
    if (!anim->ParseAnimation(image, mask) || !anim->LoadTextures()) {
        // Only a weak entry was left; dropping it lets a later call try again.
        if (manager)
            manager->RemoveAsset(key);
        return nullptr;
    }
    return anim;
}

void TAnimatedTexture::RegisterLoader()
{
    // The loader passes empty image and mask names, so the sheet names come from the description.
    TAssetMap::SetLoader(kAssetAnimatedTexture, {ClassId(), [](str const& name) -> std::shared_ptr<TAsset> {
                                                      return Get(name, str(), str());
                                                  }});
}

bool TAnimatedTexture::ParseAnimation(str image, str mask)
{
    str name = mAnim->mAssetName;
    str path = name;
    // The name is tried as given, then with ".xml", then with ".anm"; the first file that exists
    // is read.
    if (!TFile::Exists(path)) {
        path = name + str(".xml");
        if (!TFile::Exists(path)) {
            path = name + str(".anm");
            if (!TFile::Exists(path))
                return false;
        }
    }
    bool read;
    // The extension test is a case-insensitive search anywhere in the path, not only at its end. A
    // path containing neither ".xml" nor ".anm" fails.
    if (path.find(str(".xml"), str::kNoCase) != str::npos)
        read = nbReadAnimationXml(path.c_str(), name, mAnim.get());
    else if (path.find(str(".anm"), str::kNoCase) != str::npos)
        read = nbReadAnimationAnm(path.c_str(), mAnim.get());
    else
        return false;
    if (!read)
        return false;

    unsigned int end = name.length();
    // The folder is everything up to and including the last slash or backslash. "anims/hero/walk"
    // gives "anims/hero/", and a bare "walk" gives an empty folder.
    while (end > 0 && name[end - 1] != '/' && name[end - 1] != '\\')
        --end;
    mAnim->mFolder = name.substr(0, static_cast<int>(end));

    // Only names taken from the description are checked; an image or mask given by the caller
    // replaces them without the check.
    if (image.length() == 0 && !IsSheetName(mAnim->mImageFile)) {
        WriteDbg("Animation %s names an image outside its folder: %s", name.c_str(), mAnim->mImageFile.c_str());
        return false;
    }
    if (mask.length() == 0 && !IsSheetName(mAnim->mMaskFile)) {
        WriteDbg("Animation %s names a mask outside its folder: %s", name.c_str(), mAnim->mMaskFile.c_str());
        return false;
    }
    if (image.length())
        mAnim->mImageFile = image;
    if (mask.length())
        mAnim->mMaskFile = mask;
    return true;
}

bool TAnimatedTexture::LoadTextures()
{
    TTextureData* data = GetTextureData();
    if (!data)
        return false;
    // Alpha is forced on and automatic alpha off before any load.
    data->mFlags = (data->mFlags | kTexAlpha) & ~kTexAutoAlpha;
    str const& folder = mAnim->mFolder;
    str const& image = mAnim->mImageFile;
    str const& mask = mAnim->mMaskFile;
    // The sheet is tried relative to the description's folder first, then by its name alone.
    if (mask.length() == 0)
        return data->LoadFile((folder + image).c_str(), nullptr) || data->LoadFile(image.c_str(), nullptr);
    return data->LoadFile((folder + image).c_str(), (folder + mask).c_str()) ||
           data->LoadFile(image.c_str(), mask.c_str());
}

void TAnimatedTexture::SetCurrentFrame(int frame)
{
    // -1 is accepted; any other value outside the frames is ignored, and the old frame stays
    // current.
    if (frame >= -1 && frame < mAnim->mFrameCount)
        mAnim->mCurrentFrame = frame;
}

TAnimFrame const* TAnimatedTexture::GetFrame(int frame) const
{
    if (frame < 0 || frame >= mAnim->mFrameCount)
        return nullptr;
    return &mAnim->mFrames[static_cast<size_t>(frame)];
}

TRect TAnimatedTexture::GetFrameRect(int frame) const
{
    TAnimFrame const* f = GetFrame(frame);
    if (!f)
        return TRect{};
    // Edges are position plus size. A frame at x 10 with w 20 spans 10 to 30.
    return TRect{f->mX, f->mY, Add(f->mX, f->mW), Add(f->mY, f->mH)};
}

TRect TAnimatedTexture::GetBoundingBox(int frame) const
{
    TAnimFrame const* f = GetFrame(frame);
    if (!f)
        return TRect{};
    // Example: registration point (5, 8) with size 20×30 gives (-5, -8, 15, 22).
    return TRect{Sub(0, f->mRegX), Sub(0, f->mRegY), Sub(f->mW, f->mRegX), Sub(f->mH, f->mRegY)};
}

TPoint TAnimatedTexture::GetRegistrationPoint(int frame) const
{
    TAnimFrame const* f = GetFrame(frame);
    if (!f)
        return TPoint{};
    return TPoint{f->mRegX, f->mRegY};
}

unsigned int TAnimatedTexture::GetWidth() const
{
    TAnimFrame const* f = Current();
    // A negative frame width reports 0.
    return f && f->mW > 0 ? static_cast<unsigned int>(f->mW) : 0;
}

unsigned int TAnimatedTexture::GetHeight() const
{
    TAnimFrame const* f = Current();
    return f && f->mH > 0 ? static_cast<unsigned int>(f->mH) : 0;
}

void TAnimatedTexture::DrawSprite(TDrawSpec const& spec)
{
    TAnimFrame const* f = Current();
    if (!f)
        return;
    TDrawSpec s = spec;
    // A centre set by the caller is kept as it is; only a missing centre gets the registration
    // point, mirrored by the flips.
    if (!(s.mFlags & kDrawUseCenter)) {
        s.mFlags |= kDrawUseCenter;
        s.mCenter = TVec2(static_cast<float>(f->mRegX), static_cast<float>(f->mRegY));
        if (s.mFlags & kDrawFlipH)
            s.mCenter.x = static_cast<float>(GetWidth()) - static_cast<float>(f->mRegX);
        if (s.mFlags & kDrawFlipV)
            s.mCenter.y = static_cast<float>(GetHeight()) - static_cast<float>(f->mRegY);
    }
    if (f->HasTransform())
        s.mMatrix = f->Transform() * s.mMatrix;
    // A zero-width frame draws nothing, although its transform was applied to the spec above.
    if (f->mW == 0)
        return;
    TRect frame = GetFrameRect(mAnim->mCurrentFrame);
    if (s.mFlags & kDrawUseSrcRect) {
        // The caller's source rectangle is relative to the frame. It is shifted by the frame's
        // sheet position, then intersected with the frame. Frame at (100, 0) of size 32 and source
        // (0, 0, 16, 16) gives (100, 0, 116, 16).
        TRect moved{Add(s.mSrcRect.left, f->mX), Add(s.mSrcRect.top, f->mY), Add(s.mSrcRect.right, f->mX),
                    Add(s.mSrcRect.bottom, f->mY)};
        s.mSrcRect.Intersect(moved, frame);
        // A rectangle wholly outside the frame would come out inverted and
        // draw pixels of the neighbouring frames.
        if (s.mSrcRect.left >= s.mSrcRect.right || s.mSrcRect.top >= s.mSrcRect.bottom)
            return;
    } else {
        s.mFlags |= kDrawUseSrcRect;
        s.mSrcRect = frame;
    }
    // The frame's opacity multiplies the caller's alpha: 0.5 times 0.5 draws at 0.25.
    s.mAlpha *= f->mAlpha;
    TTexture::DrawSprite(s);
}
