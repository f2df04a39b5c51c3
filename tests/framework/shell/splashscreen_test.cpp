// The splash sequence on a real offscreen frame with the framework tick
// driven by hand: the order of its states with and without a branding
// picture, the one-a-tick preloading that holds the hand-over, clicks, the
// logo's pixel records and trail, volume groups, and what is drawn.
#include "framework/core/descriptioncheck.h"
#include "nblib/window/windowscript.h"
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "framework/audio/audiomanager.h"
#include "framework/audio/volumegroup.h"
#include "framework/core/frameworkutils.h"
#include "framework/shell/splashscreen.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "tests/framework/screens/screens_fixture.h"
#include "tests/render/imagewriters.h"
#include "tests/support/errorlog.h"

namespace frameworktest {
namespace {

class SplashTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        InitChannelShiftsAndMasks();
        manager->AddWindowType(str("SplashScreen"), SplashScreen::ClassId());
        // The main menu's stand-in counts how often it is started.
        WriteAsset("scripts/mainmenu.lua", "gMenu = (gMenu or 0) + 1\n");
        audio = new AudioManager();
        audio->AddGroupVolume(-1, 1000, 1.0f);
        audio->AddGroupVolume(-1, 1001, 1.0f);
    }
    void TearDown() override
    {
        ScreensTest::TearDown();
        Singleton<AudioManager>::Destroy();
    }
    // An image whose pixels come from the function (r, g, b, a).
    template <class F>
    void WritePicture(std::string const& name, int width, int height, F pixel)
    {
        TPngSpec spec;
        spec.width = width;
        spec.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::array<unsigned char, 4> const p = pixel(x, y);
                spec.samples.insert(spec.samples.end(), p.begin(), p.end());
            }
        TBytes const png = MakePng(spec);
        std::ofstream out(mRoot + "/assets/" + name, std::ios::binary);
        out.write(reinterpret_cast<char const*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    void Solid(std::string const& name, int width, int height, std::array<unsigned char, 4> colour)
    {
        WritePicture(name, width, height, [&](int, int) { return colour; });
    }
    // The splash with the extra keys; the main menu is not started yet.
    SplashScreen* StartSplash(std::string const& keys)
    {
        Start("SplashScreen{ name = 'splash', x = 0, y = 0, w = 800, h = 600, "
              "soundgroups = { music = { 5, 0.5, 6 }, sfx = { 7, 0.25 } }, " +
              keys + " }");
        return Find<SplashScreen>("splash");
    }
    double Menus() { return Global("gMenu"); }

    AudioManager* audio = nullptr;
};

TEST_F(SplashTest, BrandingDecidesTheFirstStateAndItsSize)
{
    struct Case {
        char const* file;  // null: no branding resource
        int w, h;
        int state;        // after the first tick
        float scale;
    } const cases[] = {
        {nullptr, 0, 0, SplashScreen::kLogoIntro, 1.0f},
        // The largest picture a texture holds (1024 pixels a side).
        {"screenbranding.png", 1000, 750, SplashScreen::kPublisher, 0.8f},
        {"screenbranding.png", 640, 480, SplashScreen::kPublisher, 1.0f},
        // The first name in order is a ".db": no branding at all.
        {"screenbranding.db", 640, 480, SplashScreen::kLogoIntro, 1.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "none");
        TearDown();
        SetUp();
        if (c.file) {
            Solid(c.file, c.w, c.h, {0, 200, 0, 255});
            Solid("screenbranding.png", c.w, c.h, {0, 200, 0, 255});
        }
        Solid("logo.png", 40, 20, {255, 0, 0, 255});
        Scan();
        SplashScreen* splash = StartSplash("publisherduration = 1000, quillfenintro = 500, screen1 = 'logo.png'");
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->GetSplashState(), c.state);
        if (c.state != SplashScreen::kPublisher) {
            EXPECT_EQ(splash->GetBrandingSprite()->mTexture, nullptr);
            continue;
        }
        EXPECT_FLOAT_EQ(splash->GetBrandingSprite()->mDrawSpec.mMatrix.m[0][0], c.scale);
        EXPECT_FLOAT_EQ(splash->GetBrandingSprite()->mDrawSpec.mMatrix.m[1][1], c.scale);
        Draw();
        // Centred: drawn over (400, 300) at its shown size, black around it.
        float const halfW = c.w * c.scale / 2, halfH = c.h * c.scale / 2;
        EXPECT_EQ(Pixel(400, 300).Green(), 200);
        EXPECT_EQ(Pixel(static_cast<int>(400 - halfW) + 2, static_cast<int>(300 - halfH) + 2).Green(), 200);
        if (halfW < 400) {
            EXPECT_EQ(Pixel(static_cast<int>(400 - halfW) - 3, 300).mValue & 0x00FFFFFFu, 0u);
        }
    }
}

// A branding picture beyond the texture size limit is shown all the same,
// scaled to fit the screen and centred, with nothing reported: the top-left
// quarter of the picture lands in the top-left quarter of where it shows.
TEST_F(SplashTest, ABrandingPictureBeyondTheTextureLimitIsShownFitted)
{
    struct Case {
        int w, h;
        int left, top, right, bottom;  // where it shows
    } const cases[] = {
        {1600, 1200, 0, 0, 800, 600},  // half size
        {2000, 500, 0, 200, 800, 400},
        {600, 1800, 300, 0, 500, 600},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        TearDown();
        SetUp();
        WritePicture("screenbranding.png", c.w, c.h, [&](int x, int y) -> std::array<unsigned char, 4> {
            bool const right = x >= c.w / 2, low = y >= c.h / 2;
            if (!right && !low)
                return {250, 0, 0, 255};
            if (right && !low)
                return {0, 250, 0, 255};
            if (!right && low)
                return {0, 0, 250, 255};
            return {250, 250, 250, 255};
        });
        Solid("logo.png", 40, 20, {255, 0, 0, 255});
        Scan();
        testing::internal::CaptureStderr();
        SplashScreen* splash = StartSplash("publisherduration = 1000, quillfenintro = 500, screen1 = 'logo.png'");
        std::string const said = testing::internal::GetCapturedStderr();
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(said, "");
        ASSERT_EQ(splash->GetSplashState(), SplashScreen::kPublisher);
        ASSERT_NE(splash->GetBrandingSprite()->mTexture, nullptr);
        Draw();
        int const midX = (c.left + c.right) / 2, midY = (c.top + c.bottom) / 2;
        int const qx = (c.right - c.left) / 4, qy = (c.bottom - c.top) / 4;
        struct Probe {
            int x, y;
            unsigned int rgb;
        } const probes[] = {
            {midX - qx, midY - qy, 0xFA0000u},
            {midX + qx, midY - qy, 0x00FA00u},
            {midX - qx, midY + qy, 0x0000FAu},
            {midX + qx, midY + qy, 0xFAFAFAu},
            // Just inside its corners, and black just outside its edges.
            {c.left + 1, c.top + 1, 0xFA0000u},
            {c.right - 2, c.bottom - 2, 0xFAFAFAu},
        };
        for (Probe const& p : probes)
            EXPECT_EQ(Pixel(p.x, p.y).mValue & 0x00FFFFFFu, p.rgb) << p.x << ", " << p.y;
        if (c.top > 0) {
            EXPECT_EQ(Pixel(midX, c.top - 2).mValue & 0x00FFFFFFu, 0u);
            EXPECT_EQ(Pixel(midX, c.bottom + 1).mValue & 0x00FFFFFFu, 0u);
        }
        if (c.left > 0) {
            EXPECT_EQ(Pixel(c.left - 2, midY).mValue & 0x00FFFFFFu, 0u);
            EXPECT_EQ(Pixel(c.right + 1, midY).mValue & 0x00FFFFFFu, 0u);
        }
    }
}

TEST_F(SplashTest, PreloadsOneAssetATickAndHandsOverOnlyWhenAllAreLoaded)
{
    for (bool zero : {true, false}) {
        SCOPED_TRACE(zero ? "all durations 0" : "short durations");
        TearDown();
        SetUp();
        Scan();
        // Start's own tick is the first active one.
        SplashScreen* splash = StartSplash(
            std::string(zero ? "" : "quillfenintro = 20, quillfenduration = 20, quillfenoutro = 20, ") +
            "assets = { graphics = { 'g1', 'g2', 'g3', 'g4', 'g5', 'g6', 'g7', 'g8', 'g9', 'g10' }, "
            "audio = { 's1', 's2', 's3', 's4', 's5' } }");
        ASSERT_NE(splash, nullptr);
        int tick = 1;
        // The last graphic went first.
        ASSERT_EQ(splash->GetGraphicsList().size(), 9u);
        EXPECT_EQ(splash->GetGraphicsList().back(), str("g9"));
        for (; tick < 10; Tick(), ++tick)
            EXPECT_EQ(splash->GetAudioList().size(), 5u) << tick;
        EXPECT_TRUE(splash->GetGraphicsList().empty());
        EXPECT_EQ(splash->GetAudioList().size(), 5u);
        Tick(), ++tick;  // the 11th: the first sound
        ASSERT_EQ(splash->GetAudioList().size(), 4u);
        EXPECT_EQ(splash->GetAudioList().back(), str("s4"));
        for (; tick < 15; Tick(), ++tick)
            EXPECT_EQ(Menus(), 0) << tick;
        EXPECT_TRUE(splash->AssetsPending());
        EXPECT_EQ(splash->GetSplashState(), SplashScreen::kOutro);
        Tick(), ++tick;  // the 16th finds both lists empty
        EXPECT_EQ(Menus(), 1);
        Tick();
        Tick();
        EXPECT_EQ(Menus(), 1);
    }
}

TEST_F(SplashTest, ClicksAndKeysActOnlyInTheBrandingLogoAndHoldStates)
{
    Solid("screenbranding.png", 64, 64, {0, 200, 0, 255});
    Solid("logo.png", 40, 20, {255, 0, 0, 255});
    Scan();
    SplashScreen* splash = StartSplash("publisherduration = 5000, publisheroutro = 100, quillfenintro = 500, "
                                       "quillfenduration = 500, quillfenoutro = 500, screen1 = 'logo.png'");
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(splash->GetSplashState(), SplashScreen::kPublisher);
    // A key in state 0 starts the branding's fade-out at once.
    EXPECT_TRUE(splash->OnKeyDown('a', 0));
    EXPECT_EQ(splash->GetSplashState(), SplashScreen::kPublisherOutro);
    Tick(40);
    unsigned int const elapsed = splash->GetElapsed();
    EXPECT_TRUE(splash->OnMouseDown(TPoint{10, 10}));
    EXPECT_EQ(splash->GetSplashState(), SplashScreen::kPublisherOutro);
    EXPECT_EQ(splash->GetElapsed(), elapsed);
    TickWhile([&] { return splash->GetSplashState() == SplashScreen::kPublisherOutro; });
    // Entered by the tick's outro check: state 3 until the next tick.
    EXPECT_EQ(splash->GetSplashState(), SplashScreen::kLogoIntroStarting);
    EXPECT_TRUE(splash->OnMouseDown(TPoint{10, 10}));
    EXPECT_EQ(splash->GetSplashState(), SplashScreen::kLogoIntroStarting);
    Tick();
    EXPECT_EQ(splash->GetSplashState(), SplashScreen::kLogoIntro);
    EXPECT_TRUE(splash->OnMouseDown(TPoint{10, 10}));
    EXPECT_EQ(splash->GetSplashState(), SplashScreen::kOutro);
    Tick(100);
    unsigned int const outro = splash->GetElapsed();
    EXPECT_TRUE(splash->OnKeyDown(' ', 0));
    EXPECT_EQ(splash->GetSplashState(), SplashScreen::kOutro);
    EXPECT_EQ(splash->GetElapsed(), outro);
}

TEST_F(SplashTest, VolumeGroupsArePairsUnderTheRootsAndMissingListsAreFatal)
{
    Scan();
    SplashScreen* splash = StartSplash("");
    ASSERT_NE(splash, nullptr);
    GroupVolume* five = audio->FindGroup(5);
    GroupVolume* six = audio->FindGroup(6);
    GroupVolume* seven = audio->FindGroup(7);
    ASSERT_TRUE(five && six && seven);
    EXPECT_FLOAT_EQ(five->GetLevel(), 0.5f);
    EXPECT_EQ(audio->FindGroup(1001)->Find(5), five);
    EXPECT_EQ(audio->FindGroup(1000)->Find(5), nullptr);
    // The odd list's last group has no level: 0.
    EXPECT_FLOAT_EQ(six->GetLevel(), 0.0f);
    EXPECT_EQ(audio->FindGroup(1000)->Find(7), seven);
    EXPECT_FLOAT_EQ(seven->GetLevel(), 0.25f);

    struct Case {
        char const* groups;
        char const* report;
    } const cases[] = {
        {"", "ERROR:soundgroups"},
        {"soundgroups = { sfx = { 8, 1 } }, ", "ERROR:musicgroups"},
        {"soundgroups = { music = { 8, 1 } }, ", "ERROR:sfxgroups"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.report);
        Lua("PostMessage = function() gQuit = (gQuit or 0) + 1 end gQuit = 0");
        std::string const log = testsupport::ErrorLogOf([&] {
            Lua((std::string("PushModal( 'bad' ) MakeDialog{ SplashScreen{ name = 'bad', ") + c.groups +
                 "publisherduration = 7 } }")
                    .c_str());
        });
        EXPECT_NE(log.find(c.report), std::string::npos) << log;
        EXPECT_EQ(Global("gQuit"), 1);
        Lua("PopModal( 'bad' )");
    }
}

// A picture the splash names but the assets lack is reported when the splash
// is made, not later as a texture that cannot be read.
TEST_F(SplashTest, APictureThatIsMissingIsReportedWhenTheSplashIsMade)
{
    Solid("logo.png", 4, 4, {255, 255, 255, 255});
    Scan();
    // The load check as the game installs it, for this test alone.
    nbInstallDescriptionCheck();
    std::string log = testsupport::ErrorLogOf([&] { StartSplash("screen1 = 'logo.png', screen2 = 'bak.png'"); });
    EXPECT_NE(log.find("ERROR:scripts/mainloop.lua: splash: screen2: image \"bak.png\" is missing   FILE:"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("screen1"), std::string::npos) << log;
    Lua("PopModal( 'main' )");
    log = testsupport::ErrorLogOf([&] { StartSplash("screen1 = 'logoo.png'"); });
    EXPECT_NE(log.find("ERROR:scripts/mainloop.lua: splash: screen1: image \"logoo.png\" is missing: the logo has no "
                       "pixels to assemble"),
              std::string::npos)
        << log;
    TWindowScript::SetDescriptionCheck(nullptr);
}

TEST_F(SplashTest, OneRecordPerVisiblePixelAndTheTrailKeepsItsLastAlpha)
{
    // Left half transparent, right half opaque, a single faint pixel.
    WritePicture("logo.png", 20, 10, [](int x, int y) -> std::array<unsigned char, 4> {
        if (x == 0 && y == 0)
            return {9, 9, 9, 1};
        return {200, 10, 10, static_cast<unsigned char>(x >= 10 ? 255 : 0)};
    });
    Scan();
    SplashScreen* splash = StartSplash("quillfenintro = 32, quillfenduration = 5000, quillfenoutro = 100, "
                                       "screen1 = 'logo.png'");
    ASSERT_NE(splash, nullptr);
    auto const& records = splash->GetRecords();
    ASSERT_EQ(records.size(), 101u);
    for (auto const& r : records) {
        EXPECT_GE(r.threshold, 0.0f);
        EXPECT_LT(r.threshold, 7.0f / 12.0f);
        EXPECT_NE(r.colour.mValue & g_alphaMask, 0u);
    }
    EXPECT_FLOAT_EQ(records.front().xOffset, -10.0f);
    EXPECT_FLOAT_EQ(records.front().yOffset, -5.0f);
    TickWhile([&] { return splash->GetSplashState() != SplashScreen::kLogoHold; });
    ASSERT_EQ(splash->GetSplashState(), SplashScreen::kLogoHold);

    // A trail pixel of alpha 7 far from the logo: 7, 3, then it stays 3.
    std::shared_ptr<TTexture> reveal = splash->GetRevealTexture();
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(reveal->Lock(&pixels, &pitch));
    pixels[5 * pitch + 5] = TColor32(255, 255, 255, 7);
    reveal->Unlock();
    std::vector<int> alphas;
    for (int i = 0; i < 3; ++i) {
        Tick();
        ASSERT_TRUE(reveal->Lock(&pixels, &pitch));
        alphas.push_back(pixels[5 * pitch + 5].Alpha());
        // The logo's own pixels sit at their places, written every tick.
        EXPECT_EQ(pixels[(300 - 5) * pitch + 400].Alpha(), 255);
        EXPECT_EQ(pixels[(300 - 5) * pitch + 390].Alpha(), 1);
        reveal->Unlock();
    }
    EXPECT_EQ(alphas, (std::vector<int>{3, 3, 3}));
}

// The logo in place during the hold; black once the outro has run.
TEST_F(SplashTest, ReadBackShowsTheLogoInTheHoldAndBlackAfterTheOutro)
{
    Solid("logo.png", 40, 20, {255, 0, 0, 255});
    Scan();
    // Enough preloading to hold the black screen after the outro.
    std::string names;
    for (int i = 0; i < 150; ++i)
        names += "'n" + std::to_string(i) + "', ";
    SplashScreen* splash = StartSplash("quillfenintro = 48, quillfenduration = 60000, quillfenoutro = 160, "
                                       "screen1 = 'logo.png', assets = { graphics = { " + names + "} }");
    ASSERT_NE(splash, nullptr);
    TickWhile([&] { return splash->GetSplashState() != SplashScreen::kLogoHold; });
    // Long enough for the particles' trails to have faded.
    for (int i = 0; i < 70; ++i)
        Tick();
    Draw();
    TColor32 const logo = Pixel(400, 300);
    EXPECT_GT(logo.Red(), 40);
    EXPECT_EQ(logo.Green(), 0);
    EXPECT_GT(Pixel(381, 291).Red(), 40);
    EXPECT_EQ(Pixel(378, 300).Red(), 0);
    EXPECT_EQ(Pixel(100, 100).mValue & 0x00FFFFFFu, 0u);

    EXPECT_TRUE(splash->OnMouseDown(TPoint{1, 1}));
    ASSERT_EQ(splash->GetSplashState(), SplashScreen::kOutro);
    Tick();
    Tick(64);
    EXPECT_GT(splash->GetBlackAlpha(), 0.05f);
    EXPECT_LT(splash->GetBlackAlpha(), 0.95f);
    Draw();
    EXPECT_GT(Pixel(400, 300).Red(), 0);
    EXPECT_LT(Pixel(400, 300).Red(), logo.Red());
    TickWhile([&] { return splash->GetBlackAlpha() < 1.0f; });
    EXPECT_FLOAT_EQ(splash->GetBlackAlpha(), 1.0f);
    EXPECT_TRUE(splash->AssetsPending());
    EXPECT_EQ(Menus(), 0);
    Draw();
    EXPECT_EQ(Pixel(400, 300).mValue & 0x00FFFFFFu, 0u);
}

// The second picture fades in behind the finished logo through the hold.
TEST_F(SplashTest, TheSecondPictureFadesInBehindTheLogo)
{
    Solid("logo.png", 40, 20, {255, 0, 0, 255});
    Solid("back.png", 800, 600, {0, 0, 255, 255});
    Scan();
    SplashScreen* splash = StartSplash("quillfenintro = 32, quillfenduration = 400, quillfenoutro = 100, "
                                       "screen1 = 'logo.png', screen2 = 'back.png'");
    ASSERT_NE(splash, nullptr);
    TickWhile([&] { return splash->GetSplashState() != SplashScreen::kLogoHold; });
    Draw();
    int const early = Pixel(100, 100).Blue();
    for (int i = 0; i < 20; ++i)
        Tick();
    ASSERT_EQ(splash->GetSplashState(), SplashScreen::kLogoHold);
    Draw();
    EXPECT_LT(early, 40);
    EXPECT_GT(Pixel(100, 100).Blue(), 180);
    // The logo lies over it.
    EXPECT_GT(Pixel(400, 300).Red(), 100);
}

// Logos larger than the screen, too short for the jitter, and an intro of
// no time: every write stays inside the reveal texture (run under the
// sanitizers too).
TEST_F(SplashTest, OddLogoSizesAndAZeroIntroStayInside)
{
    struct Case {
        int w, h;
        char const* intro;
    } const cases[] = {{900, 700, "quillfenintro = 48"}, {7, 3, "quillfenintro = 48"}, {1, 1, "quillfenintro = 0"},
                       {30, 4, "quillfenintro = 0"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.intro);
        TearDown();
        SetUp();
        Solid("logo.png", c.w, c.h, {255, 255, 0, 255});
        Scan();
        SplashScreen* splash =
            StartSplash(std::string(c.intro) + ", quillfenduration = 64, quillfenoutro = 16, screen1 = 'logo.png'");
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->GetRecords().size(), static_cast<size_t>(c.w) * c.h);
        for (auto const& r : splash->GetRecords())
            EXPECT_LT(r.threshold, 7.0f / 12.0f);
        TickWhile([&] { return Menus() == 0; });
        EXPECT_EQ(Menus(), 1);
        Draw();
    }
}

}  // namespace
}  // namespace frameworktest
