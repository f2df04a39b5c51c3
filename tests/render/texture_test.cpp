// Textures: keys, file probing, alpha images, option words, surface sizes,
// pixel access and drawing, on real frames.
#include <gtest/gtest.h>

#include <png.h>

#include "nblib/base/config.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/texture.h"
#include "nblib/render/texturedata.h"
#include "tests/render/imagewriters.h"
#include "tests/render/renderfixture.h"

namespace {

// Encodes a w x h PNG of one colour, samples row by row in red, green, blue (and alpha when asked)
// order, so loaded pixels can be checked exactly.
TBytes SolidPng(int w, int h, TColor32 c, bool alpha = true)
{
    TPngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.colourType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    for (int i = 0; i < w * h; ++i) {
        spec.samples.push_back(c.Red());
        spec.samples.push_back(c.Green());
        spec.samples.push_back(c.Blue());
        if (alpha)
            spec.samples.push_back(c.Alpha());
    }
    return MakePng(spec);
}

// A w x h three-channel JPEG of one colour; being lossy, its pixels are checked with a tolerance.
TBytes SolidJpeg(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    TBytes rgb;
    for (int i = 0; i < w * h; ++i) {
        rgb.push_back(r);
        rgb.push_back(g);
        rgb.push_back(b);
    }
    return MakeJpeg(w, h, 3, rgb);
}

// mFiles serves the images each test adds to the texture loader by name.
class TextureTest : public RenderTest {
protected:
    TMemoryFiles mFiles;
};

}  // namespace

TEST_F(TextureTest, KeysShareOneTexturePerNameAndOptions)
{
    mFiles.Add("a/b.png", SolidPng(4, 4, TColor32(0x80FF0000u)));
    // Slash and backslash spellings name the same file and share one texture object.
    std::shared_ptr<TTexture> slash = TTexture::Get(str("a/b"), TTexture::kGetAlpha);
    std::shared_ptr<TTexture> backslash = TTexture::Get(str("a\\b"), TTexture::kGetAlpha);
    ASSERT_TRUE(slash);
    EXPECT_EQ(slash, backslash);
    // Options are part of the key: without kGetAlpha another texture is made, and kGetOpaque lands
    // on the same key as 0.
    std::shared_ptr<TTexture> plain = TTexture::Get(str("a/b"), 0);
    EXPECT_NE(plain, slash);
    EXPECT_EQ(TTexture::Get(str("a/b"), TTexture::kGetOpaque), plain);
    EXPECT_EQ(TTexture::InternalGet(str("a/b:a:tex")), slash);
    EXPECT_EQ(TTexture::InternalGet(str("a/b:tex")), plain);

    struct Case {
        str name;
        bool alpha, mipmap, simple;
        char const* key;
    } keys[] = {
        {str("x\\y.png"), true, true, true, "x/y.png:a:m:s:tex"},
        {str("p.png"), false, true, false, "p.png:m:tex"},
        {str("p.png"), false, false, false, "p.png:tex"},
    };
    for (Case const& k : keys)
        EXPECT_STREQ(TTextureData::TextureHandle(k.name, k.alpha, k.mipmap, k.simple).c_str(), k.key);
    // With a mask name, it follows the image name, and the image name's backslash is kept as
    // given.
    EXPECT_STREQ(TTextureData::TextureHandle(str("i\\m.jpg"), str("m.png"), true, false).c_str(), "i\\m.jpg:m.png:m:tex");

    // Released textures load again; created ones drop their own key.
    std::shared_ptr<TTexture> made = TTexture::Create(8, 8, false);
    char key[64];
    snprintf(key, sizeof key, "%lx:tex:r", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(made.get())));
    EXPECT_EQ(TTexture::InternalGet(str(key)), made);
    made.reset();
    EXPECT_FALSE(mAssets->GetAsset(str(key)));
    // A name no file matches yields a null pointer.
    EXPECT_FALSE(TTexture::Get(str("nothing"), 0));
}

TEST_F(TextureTest, ExtensionProbingOrder)
{
    // With only a JPEG present, the bare name probes to pic.jpg.
    mFiles.Add("pic.jpg", SolidJpeg(8, 8, 0, 0, 255));
    std::shared_ptr<TTexture> t = TTexture::Get(str("pic"), 0);
    ASSERT_TRUE(t);
    EXPECT_STREQ(t->GetTextureData()->mName.c_str(), "pic.jpg");
    // Releasing it lets the next bare-name request probe again instead of reusing the loaded
    // texture.
    t.reset();
    EXPECT_FALSE(TTexture::Get(str("pic.png"), 0));

    // Once pic.png exists it is found before pic.jpg.
    mFiles.Add("pic.png", SolidPng(8, 8, TColor32(0xFF00FF00u)));
    t = TTexture::Get(str("pic"), 0);
    ASSERT_TRUE(t);
    EXPECT_STREQ(t->GetTextureData()->mName.c_str(), "pic.png");

    mFiles.Add("only.jp2", MakeJp2(4, 4, {std::vector<int>(16, 1)}, 8, false, true, false));
    // Option words after '?' stay after the probed extension: "only?alpha" finds only.jp2, keeps
    // "?alpha" in the name, and that word gives the texture alpha.
    std::shared_ptr<TTexture> j = TTexture::Get(str("only?alpha"), 0);
    ASSERT_TRUE(j);
    EXPECT_STREQ(j->GetTextureData()->mName.c_str(), "only.jp2?alpha");
    EXPECT_TRUE(j->HasAlpha());
    // No file named pic.bmp was added, so the request fails.
    EXPECT_FALSE(TTexture::Get(str("pic.bmp"), 0));
}

TEST_F(TextureTest, JpegWithItsMaskImage)
{
    mFiles.Add("photo.jpg", SolidJpeg(16, 8, 250, 250, 250));
    TPngSpec mask;
    mask.width = 16;
    mask.height = 8;
    mask.colourType = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            mask.samples.push_back(static_cast<unsigned char>(x * 16));  // red carries the alpha
            mask.samples.push_back(7);
            mask.samples.push_back(9);
        }
    // The mask sits beside the photo as <name>.mask.png.
    mFiles.Add("photo.mask.png", MakePng(mask));

    // Without the automergemask setting the mask is ignored and the JPEG stays opaque.
    std::shared_ptr<TTexture> plain = TTexture::Get(str("photo.jpg"), 0);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->HasAlpha());
    // Released so the next request loads afresh with the setting in force.
    plain.reset();

    // With it, each pixel's alpha is the mask's red, 0, 16, ..., 240 across a row, while the
    // colour stays the JPEG's 250 within its loss.
    TConfig::SetConfig(str("automergemask"), str("1"));
    std::shared_ptr<TTexture> merged = TTexture::Get(str("photo.jpg"), 0);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->HasAlpha());
    EXPECT_STREQ(merged->GetTextureData()->mMaskName.c_str(), "photo.mask.png");
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(merged->Lock(&pixels, &pitch));
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(pixels[3 * pitch + x].Alpha(), x * 16) << x;
        EXPECT_NEAR(pixels[3 * pitch + x].Red(), 250, 3);
    }
    merged->Unlock();

    // An explicit alpha image, and one that does not exist.
    std::shared_ptr<TTexture> explicitMask = TTexture::GetMerged(str("photo.jpg"), str("photo.mask"), 0);
    ASSERT_TRUE(explicitMask);
    EXPECT_STREQ(explicitMask->GetTextureData()->mMaskName.c_str(), "photo.mask.png");
    EXPECT_FALSE(TTexture::GetMerged(str("photo.jpg"), str("none.png"), 0));
}

TEST_F(TextureTest, SurfaceSizes)
{
    struct Case {
        int w, h;
        bool square;
        unsigned int sw, sh, padX, padY;
    } cases[] = {
        {300, 200, false, 512, 256, 106, 28}, {300, 200, true, 512, 512, 106, 156}, {64, 64, false, 64, 64, 0, 0},
        {64, 64, true, 64, 64, 0, 0},         {1, 1, true, 1, 1, 0, 0},             {5, 3, false, 8, 4, 1, 0},
        {5, 3, true, 8, 8, 1, 2},
    };
    for (Case const& c : cases) {
        // Option "1" rounds each side up to a power of two on its own, "0" makes the surface
        // square at the larger one: 300 x 200 gives 512 x 256 or 512 x 512. Pads are half the
        // spare room, rounded down: (512 - 300) / 2 = 106, (256 - 200) / 2 = 28, (512 - 200) / 2 =
        // 156; 5 x 3 gives 1 and 0, or 1 and 2 square.
        mRenderer->SetOption(str("texture_rectangle"), str(c.square ? "0" : "1"));
        mFiles.Add("odd.png", SolidPng(c.w, c.h, TColor32(0xFF102030u)));
        std::shared_ptr<TTexture> t = TTexture::Get(str("odd.png"), 0);
        ASSERT_TRUE(t) << c.w << "x" << c.h;
        TTextureData* d = t->GetTextureData();
        EXPECT_EQ(d->mSurfaceWidth, c.sw) << c.w << "x" << c.h << " square " << c.square;
        EXPECT_EQ(d->mSurfaceHeight, c.sh) << c.w << "x" << c.h << " square " << c.square;
        EXPECT_EQ(d->mPadX, c.padX);
        EXPECT_EQ(d->mPadY, c.padY);
        EXPECT_EQ(t->GetWidth(), static_cast<unsigned int>(c.w));
        EXPECT_EQ(t->GetHeight(), static_cast<unsigned int>(c.h));
        // The internal size is compared only when both surface sides exceed 1.
        if (c.sw > 1 && c.sh > 1) {
            EXPECT_EQ(t->GetInternalSize(), std::make_pair(c.sw, c.sh));
        }
        // The picture survives the row compaction.
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        ASSERT_TRUE(t->Lock(&pixels, &pitch));
        // Lock returns the picture from the top-left with a pitch of the surface width, pads not
        // counted, so the image's last pixel is at (h - 1) * pitch + w - 1.
        EXPECT_EQ(pitch, c.sw);
        EXPECT_EQ(pixels[(c.h - 1) * pitch + c.w - 1].mValue, 0xFF102030u);
        t->Unlock();
    }
}

TEST_F(TextureTest, OptionWordsAndTheSizeLimit)
{
    // 1500 wide is past the 1024-pixel limit, so a plain request fails.
    mFiles.Add("long.png", SolidPng(1500, 10, TColor32(0xFF000000u)));
    EXPECT_FALSE(TTexture::Get(str("long.png"), 0));
    // "?slow" loads it anyway, as a simple texture kept only in memory.
    std::shared_ptr<TTexture> slow = TTexture::Get(str("long.png?slow"), 0);
    ASSERT_TRUE(slow);
    EXPECT_TRUE(slow->IsSimple());
    EXPECT_TRUE(slow->GetTextureData()->mFlags & kTexMemoryOnly);

    mFiles.Add("pic.png", SolidPng(8, 8, TColor32(0xFFFFFFFFu), false));
    // Option words are comma-separated: alpha is granted even to an RGB PNG, and the name keeps
    // the words.
    std::shared_ptr<TTexture> opts = TTexture::Get(str("pic.png?mipmap,alpha"), 0);
    ASSERT_TRUE(opts);
    EXPECT_TRUE(opts->HasAlpha());
    EXPECT_TRUE(opts->GetTextureData()->mFlags & kTexMipmap);
    EXPECT_STREQ(opts->GetTextureData()->mName.c_str(), "pic.png?mipmap,alpha");

    // A simple texture wider than the display lives in memory only.
    mFiles.Add("wide.png", SolidPng(600, 4, TColor32(0xFF000000u)));
    mFiles.Add("half.png", SolidPng(500, 4, TColor32(0xFF000000u)));
    // The cut-off for this fixture lies between 500 and 600 pixels of width.
    EXPECT_TRUE(TTexture::GetSimple(str("wide.png"))->GetTextureData()->mFlags & kTexMemoryOnly);
    EXPECT_FALSE(TTexture::GetSimple(str("half.png"))->GetTextureData()->mFlags & kTexMemoryOnly);
}

// An image refused for its size says so once, naming the file, however it
// is asked for; the same image loaded with "slow" and images within the
// limit say nothing.
TEST_F(TextureTest, AnImageRefusedForItsSizeSaysSoOnce)
{
    // Each side is checked on its own: 1100 high or 1025 wide is refused, 1024 wide is accepted.
    mFiles.Add("tall_refused.png", SolidPng(10, 1100, TColor32(0xFF000000u)));
    mFiles.Add("also_refused.png", SolidPng(1025, 2, TColor32(0xFF000000u)));
    mFiles.Add("at_limit.png", SolidPng(1024, 2, TColor32(0xFF000000u)));
    // Captures stderr so the messages can be counted.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TTexture::Get(str("tall_refused.png"), 0));
    EXPECT_FALSE(TTexture::Get(str("tall_refused.png"), 2));
    // The same refused file reached by probing, with other flags or as both image and mask, adds
    // no second message.
    EXPECT_FALSE(TTexture::Get(str("tall_refused"), 0));  // found by probing
    EXPECT_FALSE(TTexture::GetMerged(str("tall_refused.png"), str("tall_refused.png"), 0));
    // "?slow" is exempt from the limit and logs nothing.
    EXPECT_TRUE(TTexture::Get(str("tall_refused.png?slow"), 0));
    EXPECT_FALSE(TTexture::Get(str("also_refused.png"), 0));
    EXPECT_TRUE(TTexture::Get(str("at_limit.png"), 0));
    std::string const said = testing::internal::GetCapturedStderr();
    auto count = [&](std::string const& what) {
        int n = 0;
        for (size_t at = said.find(what); at != std::string::npos; at = said.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("tall_refused.png"), 1) << said;
    EXPECT_NE(said.find("tall_refused.png is 10 x 1100"), std::string::npos) << said;
    EXPECT_EQ(count("also_refused.png is 1025 x 2"), 1) << said;
    EXPECT_EQ(count("at_limit"), 0) << said;
    // Two newlines: one message line per refused file.
    EXPECT_EQ(count("\n"), 2) << said;
}

TEST_F(TextureTest, LockUnlockRoundTripIsBitExact)
{
    // Both storage kinds: the second forces memory-only by setting the flag and building the
    // surface again.
    for (bool memoryOnly : {false, true}) {
        std::shared_ptr<TTexture> t = TTexture::Create(37, 21, true);
        ASSERT_TRUE(t);
        if (memoryOnly) {
            t->GetTextureData()->mFlags |= kTexMemoryOnly;
            ASSERT_TRUE(t->GetTextureData()->CreateSurface(37, 21, true));
        }
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        ASSERT_TRUE(t->Lock(&pixels, &pitch));
        // Every word of the surface, pads included (pitch x surface height), gets a distinct
        // pattern; unsigned multiplication wraps, so the values are well defined.
        unsigned int rows = t->GetTextureData()->mSurfaceHeight;
        for (unsigned int y = 0; y < rows; ++y)
            for (unsigned int x = 0; x < pitch; ++x)
                pixels[y * pitch + x] = TColor32(x * 2654435761u ^ y * 40503u);
        t->Unlock();
        // A second lock must return each word exactly as written.
        ASSERT_TRUE(t->Lock(&pixels, &pitch));
        for (unsigned int y = 0; y < rows; ++y)
            for (unsigned int x = 0; x < pitch; ++x)
                ASSERT_EQ(pixels[y * pitch + x].mValue, (x * 2654435761u ^ y * 40503u)) << x << "," << y;
        t->Unlock();
    }
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    // A null pixel or pitch pointer makes Lock fail.
    EXPECT_FALSE(TTexture::Create(4, 4, true)->Lock(nullptr, &pitch));
    EXPECT_FALSE(TTexture::Create(4, 4, true)->Lock(&pixels, nullptr));
}

TEST_F(TextureTest, UnlockWithoutAlphaMakesTheImageOpaque)
{
    // Rectangle mode gives a 5 x 3 image an 8 x 4 surface, hence pitch 8 and 32 words.
    mRenderer->SetOption(str("texture_rectangle"), str("1"));
    std::shared_ptr<TTexture> t = TTexture::Create(5, 3, false);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(t->Lock(&pixels, &pitch));
    ASSERT_EQ(pitch, 8u);
    for (unsigned int i = 0; i < 8 * 4; ++i)
        pixels[i] = TColor32(0x00123456u);
    t->Unlock();
    ASSERT_TRUE(t->Lock(&pixels, &pitch));
    // Inside the 5 x 3 image, at (4, 2), Unlock set alpha to 0xFF; column 5 and row 3 lie outside
    // it and keep alpha 0.
    EXPECT_EQ(pixels[2 * pitch + 4].mValue, 0xFF123456u);
    EXPECT_EQ(pixels[2 * pitch + 5].mValue, 0x00123456u);
    EXPECT_EQ(pixels[3 * pitch + 0].mValue, 0x00123456u);
    t->Unlock();
}

TEST_F(TextureTest, FillsClearsCopiesAndColourKey)
{
    std::shared_ptr<TTexture> t = TTexture::Create(16, 16, true);
    // Right and bottom are exclusive: {4, 2, 8, 6} fills columns 4..7 and rows 2..5; half-alpha
    // red is stored as 0x80FF0000.
    mRenderer->FillRect(TURect{4, 2, 8, 6}, TColor{1, 0, 0, 0.5f}, t);
    std::shared_ptr<TTexture> dst = TTexture::Create(16, 16, true);
    TRect part{4, 2, 8, 6};
    // The 4 x 4 block lands with its corner at (10, 10), covering columns and rows 10..13 of dst.
    t->CopyPixels(10, 10, &part, dst);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(t->Lock(&pixels, &pitch));
    EXPECT_EQ(pixels[2 * pitch + 4].mValue, 0x80FF0000u);
    EXPECT_EQ(pixels[5 * pitch + 7].mValue, 0x80FF0000u);
    EXPECT_EQ(pixels[6 * pitch + 7].mValue, 0u);
    EXPECT_EQ(pixels[5 * pitch + 8].mValue, 0u);
    t->Unlock();
    ASSERT_TRUE(dst->Lock(&pixels, &pitch));
    EXPECT_EQ(pixels[10 * pitch + 10].mValue, 0x80FF0000u);
    EXPECT_EQ(pixels[13 * pitch + 13].mValue, 0x80FF0000u);
    EXPECT_EQ(pixels[9 * pitch + 10].mValue, 0u);
    dst->Unlock();

    // Clear zeroes the texture, including the filled block.
    t->Clear();
    ASSERT_TRUE(t->Lock(&pixels, &pitch));
    EXPECT_EQ(pixels[2 * pitch + 4].mValue, 0u);
    // Pure magenta becomes transparent black, everything else opaque; once.
    pixels[0] = TColor32(255, 0, 255, 0);
    pixels[1] = TColor32(254, 0, 255, 0);
    t->Unlock();
    auto* storage = dynamic_cast<TGLTextureData*>(t->GetTextureData());
    // First pass: exact (255, 0, 255) becomes 0, while (254, 0, 255) is not the key colour and
    // gets alpha 255.
    storage->ProcessColor();
    ASSERT_TRUE(t->Lock(&pixels, &pitch));
    EXPECT_EQ(pixels[0].mValue, 0u);
    EXPECT_EQ(pixels[1].mValue, TColor32(254, 0, 255, 255).mValue);
    pixels[0] = TColor32(255, 0, 255, 255);
    t->Unlock();
    // The second call leaves the restored opaque magenta as written.
    storage->ProcessColor();
    ASSERT_TRUE(t->Lock(&pixels, &pitch));
    EXPECT_EQ(pixels[0].mValue, TColor32(255, 0, 255, 255).mValue);
    t->Unlock();

    // Memory-only textures: an empty fill writes nothing, copies into them
    // do nothing, copies out of them land in GL textures.
    mFiles.Add("wide.png", SolidPng(900, 2, TColor32(0xFF00FF00u)));
    std::shared_ptr<TTexture> memory = TTexture::GetSimple(str("wide.png"));
    ASSERT_TRUE(memory && (memory->GetTextureData()->mFlags & kTexMemoryOnly));
    // Zero height (top 1, bottom 1) writes nothing, so (0, 1) stays green.
    mRenderer->FillRect(TURect{0, 1, 4, 1}, TColor{1, 1, 1, 1}, memory);
    mRenderer->FillRect(TURect{890, 0, 2000, 50}, TColor{0, 0, 1, 1}, memory);  // kept inside the surface
    // A copy into the memory-only texture is ignored: its first pixel stays green.
    dst->CopyPixels(0, 0, nullptr, memory);
    ASSERT_TRUE(memory->Lock(&pixels, &pitch));
    EXPECT_EQ(pixels[pitch + 0].mValue, 0xFF00FF00u);
    EXPECT_EQ(pixels[0].mValue, 0xFF00FF00u);
    // The clipped fill reaches (895, 1) as opaque blue.
    EXPECT_EQ(pixels[pitch + 895].mValue, 0xFF0000FFu);
    memory->Unlock();
    TRect two{0, 0, 2, 2};
    // Copying out of it works: the 2 x 2 top-left lands at (1, 1)..(2, 2) in dst.
    memory->CopyPixels(1, 1, &two, dst);
    ASSERT_TRUE(dst->Lock(&pixels, &pitch));
    EXPECT_EQ(pixels[pitch + 1].mValue, 0xFF00FF00u);
    EXPECT_EQ(pixels[2 * pitch + 2].mValue, 0xFF00FF00u);
    dst->Unlock();
}

TEST_F(TextureTest, DrawSpriteCoversItsQuad)
{
    mFiles.Add("sprite.png", [] {
        TPngSpec spec;
        spec.width = 40;
        spec.height = 20;
        spec.colourType = PNG_COLOR_TYPE_RGB;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                spec.samples.push_back(x < 20 ? 255 : 0);  // left half red, right half blue
                spec.samples.push_back(0);
                spec.samples.push_back(x < 20 ? 0 : 255);
            }
        return MakePng(spec);
    }());
    std::shared_ptr<TTexture> t = TTexture::Get(str("sprite.png"), 0);
    ASSERT_TRUE(t);
    for (unsigned int flags : {0u, static_cast<unsigned int>(kDrawFlipH)}) {
        ClearScreen(TColor{0, 0, 0, 1});
        Frame([&] {
            mRenderer->SetFilteringMode(TRenderer::kFilterPoint);
            // The 40 x 20 image is centred on (100, 50) at scale 1, covering x 80..119 and y
            // 40..59; point filtering keeps the edges exact, so the pixels just outside stay
            // black.
            t->DrawSprite(100, 50, 1, 1, 0, flags);
        });
        // kDrawFlipH mirrors horizontally, swapping the red and blue halves.
        TColor32 left = flags ? TColor32(0xFF0000FFu) : TColor32(0xFFFF0000u);
        TColor32 right = flags ? TColor32(0xFFFF0000u) : TColor32(0xFF0000FFu);
        EXPECT_EQ(Pixel(80, 40).mValue, left.mValue) << flags;
        EXPECT_EQ(Pixel(119, 59).mValue, right.mValue) << flags;
        EXPECT_EQ(Pixel(79, 45).mValue, 0xFF000000u) << flags;
        EXPECT_EQ(Pixel(120, 45).mValue, 0xFF000000u) << flags;
        EXPECT_EQ(Pixel(100, 39).mValue, 0xFF000000u) << flags;
        EXPECT_EQ(Pixel(100, 60).mValue, 0xFF000000u) << flags;
    }

    // Outside 2D, or for a simple texture, nothing is drawn; CopyPixels is
    // refused during a frame.
    ClearScreen(TColor{0, 0, 0, 1});
    // A frame begun without 2D: the sprite draw is ignored and the copy refused, so dst's first
    // pixel stays 0.
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    t->DrawSprite(100, 50, 1, 1, 0, 0);
    std::shared_ptr<TTexture> dst = TTexture::Create(64, 64, true);
    t->CopyPixels(0, 0, nullptr, dst);
    mRenderer->EndDraw(false);
    EXPECT_EQ(Pixel(100, 50).mValue, 0xFF000000u);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(dst->Lock(&pixels, &pitch));
    EXPECT_EQ(pixels[0].mValue, 0u);
    dst->Unlock();
    // After EndDraw the same copy works, bringing in the red top-left.
    t->CopyPixels(0, 0, nullptr, dst);
    ASSERT_TRUE(dst->Lock(&pixels, &pitch));
    EXPECT_EQ(pixels[0].mValue, 0xFFFF0000u);
    dst->Unlock();
}

TEST_F(TextureTest, SoftwareCursorIsColourKeyedAndPlacedByItsHotSpot)
{
    TPngSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.colourType = PNG_COLOR_TYPE_RGB;
    for (int i = 0; i < 16; ++i) {
        bool magenta = i == 5;  // pixel (1, 1)
        spec.samples.push_back(magenta ? 255 : 0);
        spec.samples.push_back(magenta ? 0 : 255);
        spec.samples.push_back(magenta ? 255 : 0);
    }
    mFiles.Add("cursor.png", MakePng(spec));
    std::shared_ptr<TTexture> cursor = TTexture::GetSimple(str("cursor.png"));
    ASSERT_TRUE(cursor);
    // Without a platform the pointer reads (0, 0): hot spot (1, 1) puts the
    // image's top-left pixel at (0, 0).
    mHandler->SetCursor(cursor, TPoint{1, 1}, false);
    ClearScreen(TColor{0, 0, 1, 1});
    Frame([&] {
        mRenderer->SetFilteringMode(TRenderer::kFilterPoint);
        mHandler->DrawCursor();
    });
    EXPECT_TRUE(cursor->IsSimple());
    EXPECT_EQ(Pixel(0, 0).mValue, 0xFF00FF00u);
    EXPECT_EQ(Pixel(1, 1).mValue, 0xFF0000FFu);  // magenta is transparent
    EXPECT_EQ(Pixel(3, 3).mValue, 0xFF00FF00u);
    // (4, 4) lies past the 4 x 4 image and shows the blue background.
    EXPECT_EQ(Pixel(4, 4).mValue, 0xFF0000FFu);

    // With hardware cursors the image is left as it is.
    mRenderer->SetOption(str("mac_use_hw_cursors"), str("1"));
    mFiles.Add("hw.png", MakePng(spec));
    std::shared_ptr<TTexture> hw = TTexture::GetSimple(str("hw.png"));
    // On the hardware path the magenta pixel at (1, 1) keeps 0xFFFF00FF.
    mHandler->SetCursor(hw, TPoint{0, 0}, true);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(hw->Lock(&pixels, &pitch));
    EXPECT_EQ(pixels[pitch + 1].mValue, 0xFFFF00FFu);
    hw->Unlock();
}

// A copy to the screen puts the source rectangle's top-left pixel at (x, y),
// whatever the texture's size, from a GL texture and from one kept in memory.
TEST_F(TextureTest, CopyToScreenLandsAtThePosition)
{
    // Red with a green 10 x 10 top-left corner.
    std::shared_ptr<TTexture> gl = TTexture::Create(100, 50, true);
    ASSERT_TRUE(gl);
    // Red everywhere, then green over columns and rows 0..9.
    mRenderer->FillRect(TURect{0, 0, 100, 50}, TColor{1, 0, 0, 1}, gl);
    mRenderer->FillRect(TURect{0, 0, 10, 10}, TColor{0, 1, 0, 1}, gl);
    // 900 wide loaded simple is kept in memory, the second kind of source.
    mFiles.Add("wide.png", SolidPng(900, 50, TColor32(0xFFFF0000u)));
    std::shared_ptr<TTexture> memory = TTexture::GetSimple(str("wide.png"));
    ASSERT_TRUE(memory && (memory->GetTextureData()->mFlags & kTexMemoryOnly));
    mRenderer->FillRect(TURect{0, 0, 10, 10}, TColor{0, 1, 0, 1}, memory);

    struct Case {
        char const* what;
        std::shared_ptr<TTexture> texture;
        TRect const* source;
        int x, y;
        TRect want;  // where the copy shows on screen
        bool greenCorner;
    };
    // 55 x 25 starting at column 10, just past the green corner, so its first pixel is red; it
    // shows at 300..354 by 400..424.
    TRect part{10, 5, 65, 30};
    // Takes the wide image's first 100 x 50, to match the GL case.
    TRect memoryPart{0, 0, 100, 50};
    Case cases[] = {
        {"whole", gl, nullptr, 10, 20, TRect{10, 20, 110, 70}, true},
        {"part", gl, &part, 300, 400, TRect{300, 400, 355, 425}, false},
        {"at the bottom", gl, nullptr, 600, 550, TRect{600, 550, 700, 600}, true},
        {"from memory", memory, &memoryPart, 10, 20, TRect{10, 20, 110, 70}, true},
    };
    for (Case const& c : cases) {
        ClearScreen(TColor{0, 0, 1, 1});
        // A null destination copies to the screen.
        c.texture->CopyPixels(c.x, c.y, c.source, nullptr);
        TColor32 first = Pixel(c.want.left, c.want.top);
        EXPECT_EQ(first.mValue, c.greenCorner ? 0xFF00FF00u : 0xFFFF0000u) << c.what;
        // The last pixel inside must be red, and the pixels just left, above and right of the copy
        // must show the blue background.
        EXPECT_EQ(Pixel(c.want.right - 1, c.want.bottom - 1).mValue, 0xFFFF0000u) << c.what;
        EXPECT_EQ(Pixel(c.want.left - 1, c.want.top).mValue, 0xFF0000FFu) << c.what;
        EXPECT_EQ(Pixel(c.want.left, c.want.top - 1).mValue, 0xFF0000FFu) << c.what;
        EXPECT_EQ(Pixel(c.want.right, c.want.bottom - 1).mValue, 0xFF0000FFu) << c.what;
        // The row below is read only when the copy ends above kHeight; a copy flush with the
        // bottom has no such row.
        if (c.want.bottom < kHeight) {
            EXPECT_EQ(Pixel(c.want.right - 1, c.want.bottom).mValue, 0xFF0000FFu) << c.what;
        }
    }
}
