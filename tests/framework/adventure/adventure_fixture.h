// Scene entities over real pictures: the bitmap fixture's offscreen frame,
// assets folder, frame time and transform manager, with flat-coloured images
// so pixels read back show what was drawn. Tick(dt) is one hand-driven tick:
// the frame time, the entities' updates, then the transform manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayentity.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/renderer.h"
#include "tests/framework/widgets/bitmap_fixture.h"

namespace adventuretest {

inline unsigned char const kRed[4] = {255, 0, 0, 255};
inline unsigned char const kGreen[4] = {0, 255, 0, 255};
inline unsigned char const kBlue[4] = {0, 0, 255, 255};

class SceneTest : public frameworktest::BitmapTest {
protected:
    void TearDown() override
    {
        updated.clear();
        frameworktest::BitmapTest::TearDown();
    }

    // One framework tick dt ms after the last: the entities, then the
    // pictures made by Make, then the transform manager.
    void Tick(unsigned int dt = 16)
    {
        time->UpdateTime(time->m_now + dt);
        for (GameplayEntity* e : updated)
            e->Update(dt);
        for (size_t i = 0; i < bitmaps.size(); ++i)
            if (std::shared_ptr<AnimatedBitmap> b = bitmaps[i].lock())
                b->Update();
        manager2->Update();
    }
    void Ticks(int count, unsigned int dt = 16)
    {
        for (int i = 0; i < count; ++i)
            Tick(dt);
    }

    // The 16-pixel squares of one colour each: "images/red.png" and so on.
    void SquareImages()
    {
        WriteImage("images/red.png", 16, 16, kRed);
        WriteImage("images/green.png", 16, 16, kGreen);
        WriteImage("images/blue.png", 16, 16, kBlue);
    }
    // A frame folder of red, green, blue frames of 16 x 16.
    void ColourFrames(std::string const& folder)
    {
        Folder(folder);
        WriteImage(folder + "/f0.png", 16, 16, kRed);
        WriteImage(folder + "/f1.png", 16, 16, kGreen);
        WriteImage(folder + "/f2.png", 16, 16, kBlue);
    }

    // Draws the entities on black under the parent spec and reads frames back.
    void DrawOnBlack(std::vector<GameplayEntity*> const& entities, TDrawSpec const& parent = TDrawSpec())
    {
        TRenderer* r = TRenderer::GetInstance();
        ASSERT_TRUE(r->BeginDraw(false));
        ASSERT_TRUE(r->Begin2d());
        r->FillRect(TURect{0, 0, 800, 600}, TColor{0, 0, 0, 1});
        r->SetFilteringMode(TRenderer::kFilterPoint);
        for (GameplayEntity* e : entities)
            e->Draw(parent);
        r->End2d();
        r->EndDraw(false);
    }
    // The pixel as 0xAARRGGBB.
    unsigned int At(int x, int y) { return Pixel(x, y).mValue; }

    // Updated by Tick; the tests own them.
    std::vector<GameplayEntity*> updated;
};

constexpr unsigned int kBlack = 0xFF000000u;
constexpr unsigned int kRedPixel = 0xFFFF0000u;
constexpr unsigned int kGreenPixel = 0xFF00FF00u;
constexpr unsigned int kBluePixel = 0xFF0000FFu;

}  // namespace adventuretest
