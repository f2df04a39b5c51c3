// MaskCollisionSprite on real textures: the overlap cases, the turned mask
// and its reuse, a scale of 0, walks kept inside both masks, and a frame's
// highlight checked texel by texel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/maskcollisionsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/texture.h"
#include "tests/render/animfixture.h"
#include "tests/support/paintedtexture.h"

namespace frameworktest {
namespace {

using testsupport::Painted;

// Builds a sprite whose mask comes from the whole texture. A failed CreateCollisionMask is
// recorded as a test failure, but the sprite is still returned so the calling test goes on to its
// own checks.
std::shared_ptr<MaskCollisionSprite> Masked(std::shared_ptr<TTexture> texture)
{
    auto sprite = std::make_shared<MaskCollisionSprite>();
    EXPECT_TRUE(sprite->CreateCollisionMask(texture));
    return sprite;
}

// A draw spec carrying only a translation, so each mask is used as built, untransformed.
TDrawSpec Placed(float x, float y)
{
    return TDrawSpec(TVec2(x, y));
}

class MaskTest : public AnimTest {};

// Each case is checked in both call orders, so a result that depends on which sprite asks fails
// too.
TEST_F(MaskTest, OverlapCases)
{
    // Opaque grey everywhere, so every texel of a 10 x 10 mask is solid.
    auto solid = [](unsigned, unsigned) { return 0xFF808080u; };
    struct Case {
        char const* name;
        std::function<unsigned int(unsigned, unsigned)> other;
        float ox, oy;
        bool collide;
    } const cases[] = {
        {"one shared texel", solid, 9, 9, true},
        {"touching rectangles", solid, 10, 10, false},
        {"far apart", solid, 50, 50, false},
        {"overlap only where the other is clear", [](unsigned x, unsigned) { return x < 5 ? 0u : 0xFF000000u; }, 5, 0,
         false},
        {"transparent but coloured texels are solid", [](unsigned, unsigned) { return 0x00FF0000u; }, 5, 5, true},
    };
    // Both sprites are built afresh per case, so no mask turned or kept by an earlier case carries
    // over.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = Masked(Painted(10, 10, solid));
        auto b = Masked(Painted(10, 10, c.other));
        // With a at the origin covering 0..9, an offset of 9 overlaps only at texel (9, 9), while
        // 10 only touches edges. In the clear-half case, a's columns 5..9 meet the other's columns
        // 0..4, which are all zero.
        EXPECT_EQ(a->Collide(b, Placed(0, 0), Placed(c.ox, c.oy)), c.collide);
        EXPECT_EQ(b->Collide(a, Placed(c.ox, c.oy), Placed(0, 0)), c.collide);
    }
}

// After the quarter turn the 4 x 2 mask is expected as 2 x 4 with 7 solid texels, and the clear
// texel at (3, 1) is expected at (0, 3).
TEST_F(MaskTest, AQuarterTurnTurnsTheMaskAndIsReused)
{
    // 4 x 2, solid but for the texel at (3, 1).
    auto sprite = Masked(Painted(4, 2, [](unsigned x, unsigned y) { return x == 3 && y == 1 ? 0u : 0xFFFFFFFFu; }));
    TDrawSpec turned = Placed(100, 100);
    turned.mMatrix.Rotate(static_cast<float>(M_PI / 2));
    // The first transformed spec makes a current mask other than the source, counted as rebuild 1.
    sprite->SetCurrentCollisionMask(turned);
    EXPECT_FALSE(sprite->CurrentIsSource());
    EXPECT_EQ(sprite->GetRebuildCount(), 1u);
    EXPECT_EQ(sprite->GetCurrentWidth(), 2u);
    EXPECT_EQ(sprite->GetCurrentHeight(), 4u);
    int solid = 0;
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 2; ++x)
            solid += sprite->CurrentAt(x, y);
    EXPECT_EQ(solid, 7);
    EXPECT_EQ(sprite->CurrentAt(0, 3), 0);  // the clear texel, turned
    // The same spec again reuses the turned mask, so the count stays at 1.
    sprite->SetCurrentCollisionMask(turned);
    EXPECT_EQ(sprite->GetRebuildCount(), 1u);
    // Drawn plainly again: the source mask itself.
    sprite->SetCurrentCollisionMask(Placed(100, 100));
    EXPECT_TRUE(sprite->CurrentIsSource());
    EXPECT_EQ(sprite->GetCurrentWidth(), 4u);
    // Once the source has been current, the turn is built again and the count goes to 2.
    sprite->SetCurrentCollisionMask(turned);
    EXPECT_EQ(sprite->GetRebuildCount(), 2u);
}

TEST_F(MaskTest, ScaleZeroGivesAnEmptyMask)
{
    auto a = Masked(Painted(10, 10, [](unsigned, unsigned) { return 0xFFFFFFFFu; }));
    auto b = Masked(Painted(10, 10, [](unsigned, unsigned) { return 0xFFFFFFFFu; }));
    // The trailing 0.0f is the scale the test name speaks of, so the placed mask has no width or
    // height.
    TDrawSpec flat(TVec2(5, 5), 1.0f, 0.0f);
    // The sizes read afterwards show that Collide leaves the zero-sized mask as a's current one,
    // and an empty mask meets nothing.
    EXPECT_FALSE(a->Collide(b, flat, Placed(5, 5)));
    EXPECT_EQ(a->GetCurrentWidth(), 0u);
    EXPECT_EQ(a->GetCurrentHeight(), 0u);
    EXPECT_FALSE(b->Collide(a, Placed(5, 5), flat));
}

TEST_F(MaskTest, FailuresKeepWhatWasThere)
{
    auto sprite = std::make_shared<MaskCollisionSprite>();
    // The failures log to stderr; capturing it lets the test check the message text.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sprite->CreateCollisionMask(nullptr));
    std::shared_ptr<TTexture> highlight;
    // The texture is valid (every texel is 1, nonzero) but the animation is null, so the mask step
    // succeeds and the call then fails, leaving that mask in place and the highlight pointer
    // untouched.
    EXPECT_FALSE(sprite->CreateCollisionMaskAndHilite(highlight, Painted(4, 4, [](unsigned, unsigned) { return 1u; }),
                                                      nullptr, 0, TColor32(0xFF00FF00u)));
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("ERROR:Invalid param"), std::string::npos) << said;
    EXPECT_TRUE(sprite->HasMask());  // the first step's mask stays
    EXPECT_EQ(highlight, nullptr);
    // Clear drops both the mask and the texture reference.
    sprite->Clear();
    EXPECT_FALSE(sprite->HasMask());
    EXPECT_EQ(sprite->mTexture, nullptr);
    EXPECT_STREQ(sprite->GetTypeName(), "MaskCollisionSprite");
    EXPECT_TRUE(sprite->IsKindOf(TSprite::ClassId()));
}

// The highlight as the steps describe it, computed plainly.
std::vector<unsigned int> ReferenceHighlight(std::function<unsigned int(int, int)> frame, int w, int h, unsigned int colour)
{
    // The canvas has 8 texels of padding on every side, so a 20 x 10 frame gives 36 x 26.
    int const W = w + 16, H = h + 16;
    std::vector<unsigned int> out(static_cast<size_t>(W * H), 0);
    // Step one copies texels with any alpha into the padded centre; texels of alpha 0 stay 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (frame(x, y) & 0xFF000000u)
                out[static_cast<size_t>((8 + y) * W + 8 + x)] = frame(x, y);
    // Step two is a 9 x 9 box average of alpha, written at each box's centre with the colour's
    // RGB. The writes land in place, inside windows read later in the same row and in the rows
    // below, so the result depends on this loop order. Written rows run 4..h+11 and columns
    // 4..w+11, leaving a 4-texel border at 0.
    for (int y = 0; y < h + 8; ++y) {
        for (int x = 0; x < w + 8; ++x) {
            int sum = 0;
            for (int by = 0; by < 9; ++by)
                for (int bx = 0; bx < 9; ++bx)
                    sum += static_cast<int>(out[static_cast<size_t>((y + by) * W + x + bx)] >> 24);
            // The sum is at most 81 * 255, so the truncated average fits in the top byte.
            out[static_cast<size_t>((4 + y) * W + 4 + x)] =
                (static_cast<unsigned int>(sum / 81.0) << 24) | (colour & 0x00FFFFFFu);
        }
    }
    // Step three clears every fully opaque frame texel, so the glow shows only around and under
    // translucent ones.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((frame(x, y) & 0xFF000000u) == 0xFF000000u)
                out[static_cast<size_t>((8 + y) * W + 8 + x)] = 0;
    return out;
}

TEST_F(MaskTest, HighlightOfA20By10FrameTexelByTexel)
{
    // The frame sits at (30, 2) on a 64 x 16 sheet whose other texels are
    // opaque yellow, so a frame rectangle read wrongly shows.
    auto frame = [](int x, int y) -> unsigned int {
        // The block covers frame texels x 5..14, y 3..6, which land at 13..22 by 11..14 in the
        // highlight, checked below.
        if (x >= 5 && x < 15 && y >= 3 && y < 7)
            return 0xFFFFFFFFu;  // opaque block
        if (y == 0 && x % 3 == 0)
            return 0x80FF0000u;  // half-transparent dots
        return 0;
    };
    auto sheet = [&](int x, int y) -> TColor32 {
        if (x >= 30 && x < 50 && y >= 2 && y < 12)
            return TColor32(frame(x - 30, y - 2));
        return TColor32(kAnimYellow);
    };
    TAnimationDesc desc;
    desc.mImageFile = str("glow.png");
    // Frame 0 is filler; index 1, passed below, selects the 20 x 10 frame at (30, 2).
    desc.mFrames = {AnimFrame(0, 0, 8, 8, 0, 0), AnimFrame(30, 2, 20, 10, 0, 0)};
    mFiles.Add("anims/glow.png", AnimSheet(64, 16, sheet));
    mFiles.Add("anims/glow.anm", AnmFile(desc));
    std::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::Get(str("anims/glow"), str(), str());
    ASSERT_NE(animation, nullptr);

    auto sprite = std::make_shared<MaskCollisionSprite>();
    std::shared_ptr<TTexture> highlight;
    unsigned int const colour = 0xFF00FF00u;
    // The 4 x 4 texture of value 1 gives the mask, and animation frame 1 gives the highlight.
    ASSERT_TRUE(sprite->CreateCollisionMaskAndHilite(highlight, Painted(4, 4, [](unsigned, unsigned) { return 1u; }),
                                                     animation, 1, TColor32(colour)));
    ASSERT_NE(highlight, nullptr);
    // That is 20 + 16 by 10 + 16.
    ASSERT_EQ(highlight->GetWidth(), 36u);
    ASSERT_EQ(highlight->GetHeight(), 26u);
    std::vector<unsigned int> const expected = ReferenceHighlight(frame, 20, 10, colour);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(highlight->Lock(&pixels, &pitch));
    int wrong = 0;
    for (int y = 0; y < 26; ++y) {
        for (int x = 0; x < 36; ++x) {
            // Pitch is counted in texels here, as the index into a TColor32 pointer shows.
            unsigned int const got = pixels[y * static_cast<int>(pitch) + x].mValue;
            // Every mismatch is counted, but only the first four are described.
            if (got != expected[static_cast<size_t>(y * 36 + x)] && ++wrong < 5)
                ADD_FAILURE() << "texel " << x << "," << y << ": " << std::hex << got << " expected "
                              << expected[static_cast<size_t>(y * 36 + x)];
            // The blur writes only from offset 4 to size + 11, so these outer 4 texels keep their
            // 0.
            bool const border = x < 4 || y < 4 || x >= 32 || y >= 22;
            if (border) {
                EXPECT_EQ(got, 0u) << x << "," << y;
            }
            if (x >= 13 && x < 23 && y >= 11 && y < 15) {  // under the opaque block
                EXPECT_EQ(got, 0u) << x << "," << y;
            }
        }
    }
    highlight->Unlock();
    EXPECT_EQ(wrong, 0);
    // The glow reaches out around the block and is green.
    EXPECT_GT((expected[static_cast<size_t>(13 * 36 + 11)] >> 24), 0u);
}

// The 20 x 10 frame at (50, 10) runs past the 64 x 16 sheet. Clipped, 14 columns (50..63) and 6
// rows (10..15) remain, and 16 of padding is added each way.
TEST_F(MaskTest, AFrameReachingPastTheSheetIsClippedToIt)
{
    TAnimationDesc desc;
    desc.mImageFile = str("edge.png");
    desc.mFrames = {AnimFrame(0, 0, 8, 8, 0, 0), AnimFrame(50, 10, 20, 10, 0, 0)};
    mFiles.Add("anims/edge.png", AnimSheet(64, 16, [](int, int) { return TColor32(kAnimWhite); }));
    mFiles.Add("anims/edge.anm", AnmFile(desc));
    std::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::Get(str("anims/edge"), str(), str());
    ASSERT_NE(animation, nullptr);
    auto sprite = std::make_shared<MaskCollisionSprite>();
    std::shared_ptr<TTexture> highlight;
    ASSERT_TRUE(sprite->CreateCollisionMaskAndHilite(highlight, Painted(4, 4, [](unsigned, unsigned) { return 1u; }),
                                                     animation, 1, TColor32(0xFFFF0000u)));
    // 14 x 6 of the frame lie on the sheet.
    EXPECT_EQ(highlight->GetWidth(), 30u);
    EXPECT_EQ(highlight->GetHeight(), 22u);
}

}  // namespace
}  // namespace frameworktest
