// Image layers: construction, drawing under the scene's spec, fades in and
// out, a fade-out cancelled by a later activation, pausing, and restores.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/adventure/gameplaylayer.h"
#include "framework/widgets/animatedbitmap.h"
#include "tests/framework/adventure/adventure_fixture.h"

namespace adventuretest {
namespace {

// Exercises GameplayLayer through the scene fixture: each layer is built from its own Lua table
// and a layerinfo table, its raw pointer is pushed onto updated, and the tests then advance time
// with Tick and Ticks, draw with DrawOnBlack and read pixels back. State is read straight from
// members: m_flags for the active and visible bits (0x01 and 0x02 as the tests use them),
// m_drawSpec.mAlpha for the fade and the bitmap's width for whether the image is loaded. The
// images must be provided and Scan called before a layer is built, because a new layer is expected
// to be loaded at once.
class LayerTest : public SceneTest {
protected:
    // The default info gives a fade of 160 ms, which is ten of the fixture's 16 ms ticks.
    std::unique_ptr<GameplayLayer> Layer(std::string const& own, std::string const& info = "{ fadetime = 160 }")
    {
        std::unique_ptr<TLuaTable> table = Table(own);
        std::unique_ptr<TLuaTable> layerinfo = Table(info);
        auto layer = std::make_unique<GameplayLayer>(table.get(), layerinfo.get());
        // The raw pointer stays in updated after the returned unique_ptr is gone, so any loop that
        // builds a layer per pass clears updated before the next pass.
        updated.push_back(layer.get());
        return layer;
    }
    std::unique_ptr<GameplayLayer> RedSquare()
    {
        SquareImages();
        Scan();
        return Layer("{ name = 'door', depth = 5, image = 'images/red.png', x = 40, y = 30 }");
    }
    float Alpha(GameplayLayer const& layer) { return layer.m_drawSpec.mAlpha; }
    // A bitmap with no image loaded reports a width of 0.
    bool Loaded(GameplayLayer const& layer) { return layer.m_bitmap->GetWidth() != 0; }
};

TEST_F(LayerTest, BuiltActiveVisibleLoadedAndOpaque)
{
    auto layer = RedSquare();
    EXPECT_EQ(layer->m_flags, GameplayEntity::kActive | GameplayEntity::kVisible);
    EXPECT_EQ(layer->m_depth, 5u);
    EXPECT_EQ(std::string(layer->m_name.c_str()), "door");
    EXPECT_EQ(Alpha(*layer), 1.0f);
    EXPECT_TRUE(Loaded(*layer));
    EXPECT_EQ(layer->m_fadetime, 160u);
    EXPECT_EQ(layer->GetSaveDataSize(), 1u);

    struct Case {
        char const* info;
        unsigned int fadetime;
    } const cases[] = {{"{}", 0u}, {"{ fadetime = -5 }", 0u}, {"{ fadetime = 250.7 }", 250u}};
    for (Case const& c : cases)
        EXPECT_EQ(Layer("{ image = 'images/red.png' }", c.info)->m_fadetime, c.fadetime) << c.info;
    // No layerinfo at all.
    std::unique_ptr<TLuaTable> own = Table("{ image = 'images/red.png' }");
    EXPECT_EQ(GameplayLayer(own.get(), nullptr).m_fadetime, 0u);
}

TEST_F(LayerTest, DrawnUnderTheSceneSpecOnlyWhileVisible)
{
    auto layer = RedSquare();
    // The scene's spec moves everything 100 to the right.
    DrawOnBlack({layer.get()}, TDrawSpec(TVec2(100, 0)));
    // After the shift the square starts at (140, 30), so 145 and 155 lie inside it while 45 is
    // where it would be unshifted and 157 lies past its right edge.
    EXPECT_EQ(At(145, 35), kRedPixel);
    EXPECT_EQ(At(155, 45), kRedPixel);
    EXPECT_EQ(At(45, 35), kBlack);
    EXPECT_EQ(At(157, 35), kBlack);

    // Half opacity of the scene multiplies the layer's own.
    DrawOnBlack({layer.get()}, TDrawSpec(TVec2(), 0.5f));
    // A layer alpha of 1 times a scene alpha of 0.5, drawn over black, gives a red of about 255 ×
    // 0.5 ≈ 128.
    EXPECT_NEAR(Pixel(45, 35).Red(), 128, 3);

    layer->SetInvisible(false);
    DrawOnBlack({layer.get()});
    EXPECT_EQ(At(45, 35), kBlack);
}

TEST_F(LayerTest, FramesStepOnlyWhileActive)
{
    ColourFrames("door");
    Scan();
    auto layer = Layer("{ image = 'door/', framespeed = 100, animation = 'wrap' }");
    Ticks(7);  // 112 ms: the second frame
    DrawOnBlack({layer.get()});
    EXPECT_EQ(At(5, 5), kGreenPixel);
    // This calls the base class's Deactivate rather than the layer's own, so the visible bit is
    // left set and the layer is still drawn while its frames stop.
    layer->GameplayEntity::Deactivate(false);  // inactive but still drawn
    Ticks(10);
    DrawOnBlack({layer.get()});
    EXPECT_EQ(At(5, 5), kGreenPixel);
}

TEST_F(LayerTest, FadeOutKeepsBothBitsUntilItsEndEvenWithFadetimeZero)
{
    for (char const* info : {"{ fadetime = 0 }", "{ fadetime = 160 }"}) {
        SCOPED_TRACE(info);
        SquareImages();
        Scan();
        auto layer = Layer("{ image = 'images/red.png' }", info);
        layer->Deactivate(true);
        // Both bits stay set while the fade-out runs. Even a fade of 0 ms keeps them until the
        // next tick.
        EXPECT_EQ(layer->m_flags, 0x03);
        EXPECT_TRUE(manager2->HasTarget(&layer->m_transform));
        if (layer->m_fadetime > 0) {
            Ticks(6);  // the first tick starts the fade: 80 of 160 ms, eased half way
            EXPECT_NEAR(Alpha(*layer), 0.5f, 0.02f);
            EXPECT_EQ(layer->m_flags, 0x03);
            Ticks(4);
        }
        // For fadetime 0 this single tick ends the fade, and for 160 ms it is the eleventh tick.
        // Either way the layer ends up with no bits set, an alpha of 0 and its image unloaded.
        Tick();
        EXPECT_EQ(layer->m_flags, 0x00);
        EXPECT_EQ(Alpha(*layer), 0.0f);
        EXPECT_FALSE(Loaded(*layer));
        // The layer is destroyed at the end of this pass, so its pointer has to leave updated
        // first.
        updated.clear();
    }
}

TEST_F(LayerTest, FadeInFromTransparentAndPlainSwitches)
{
    auto layer = RedSquare();
    layer->Deactivate(false);
    EXPECT_EQ(layer->m_flags, 0x00);
    EXPECT_EQ(Alpha(*layer), 0.0f);
    EXPECT_FALSE(Loaded(*layer));
    EXPECT_FALSE(manager2->HasTarget(&layer->m_transform));

    layer->Activate(true);
    EXPECT_EQ(layer->m_flags, 0x03);
    EXPECT_TRUE(Loaded(*layer));
    Tick();  // starts the fade
    EXPECT_LT(Alpha(*layer), 0.01f);
    Ticks(5);
    EXPECT_NEAR(Alpha(*layer), 0.5f, 0.02f);
    // Eleven ticks after the start, which is 176 ms, is past the 160 ms fade, so the alpha rests
    // at 1.
    Ticks(6);
    EXPECT_EQ(Alpha(*layer), 1.0f);
    EXPECT_EQ(layer->m_flags, 0x03);
    DrawOnBlack({layer.get()});
    EXPECT_EQ(At(45, 35), kRedPixel);
}

TEST_F(LayerTest, ActivatingDuringAFadeOutCancelsIt)
{
    for (bool fade : {false, true}) {
        SCOPED_TRACE(fade ? "with fade" : "without fade");
        auto layer = RedSquare();
        layer->Deactivate(true);
        // One tick starts the fade-out and four more run it for 64 of its 160 ms.
        Ticks(5);
        layer->Activate(fade);
        // Twenty ticks is 320 ms. A fade-out that had not been cancelled would have ended by now
        // and cleared the bits.
        Ticks(20);  // long past the fade-out's end
        EXPECT_EQ(layer->m_flags, 0x03);
        EXPECT_EQ(Alpha(*layer), 1.0f);
        EXPECT_TRUE(Loaded(*layer));
        DrawOnBlack({layer.get()});
        EXPECT_EQ(At(45, 35), kRedPixel);
        updated.clear();
    }
}

TEST_F(LayerTest, PauseFreezesTheFade)
{
    auto layer = RedSquare();
    layer->Deactivate(true);
    Ticks(3);
    float const before = Alpha(*layer);
    layer->Pause();
    Ticks(30);
    EXPECT_EQ(Alpha(*layer), before);
    EXPECT_EQ(layer->m_flags, 0x03);
    layer->Resume();
    // Twelve ticks, or 192 ms, is enough to finish what is left of the frozen fade.
    Ticks(12);
    EXPECT_EQ(layer->m_flags, 0x00);
}

TEST_F(LayerTest, RestoreFollowsTheVisibleBit)
{
    struct Case {
        unsigned char saved;
        unsigned char flags;
        float alpha;
        bool loaded;
    } const cases[] = {
        {0x01, 0x00, 0.0f, false},  // active but not visible: switched off
        {0x02, 0x03, 1.0f, true},   // visible: switched on
        {0x07, 0x07, 1.0f, true},   // the higher bits stay as stored
        {0xF8, 0xF8, 0.0f, false},
        {0x00, 0x00, 0.0f, false},
    };
    auto layer = RedSquare();
    for (Case const& c : cases) {
        // The same layer is restored case after case. The visible bit decides whether it is
        // switched on with its bits set to 0x03 or switched off with 0x01 cleared, and any higher
        // bits stay as they were saved.
        layer->SetSaveData(&c.saved);
        EXPECT_EQ(layer->m_flags, c.flags) << int(c.saved);
        EXPECT_EQ(Alpha(*layer), c.alpha) << int(c.saved);
        EXPECT_EQ(Loaded(*layer), c.loaded) << int(c.saved);
        std::vector<unsigned char> record;
        layer->GetSaveData(record);
        EXPECT_EQ(record, std::vector<unsigned char>{c.flags});
    }
}

}  // namespace
}  // namespace adventuretest
