// Inventories: the four looks and the progress bar on read-back pixels, two
// finds sharing one part fade, the two-byte record both ways, the kept
// callback, the rollover request, and the faults of the data (missing images,
// part numbers the image does not have, no parts at all).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayinventory.h"
#include "framework/widgets/maskcollisionsprite.h"
#include "framework/core/windowmanager.h"
#include "nblib/render/animsprite.h"
#include "tests/framework/adventure/finds_fixture.h"

namespace adventuretest {
namespace {

constexpr unsigned int kWhite = 0xFFFFFFFFu;
constexpr unsigned int kYellow = 0xFFFFFF00u;
constexpr unsigned int kMagenta = 0xFFFF00FFu;

// The urn's frames are 20 x 20 and cover bands of rows: the holder the top
// band, part 1 the second, part 2 the third; only the whole object covers
// the fourth. Placed at (100, 100) the frame covers 90..109; the lift at
// rest moves it 40 pixels right.
constexpr int kSlotX = 100;
// The 40 equals kInfo's offsetrolloverstartx, so 140 is the urn's x of 100 plus that offset: the
// column where the lifted copy is drawn.
constexpr int kLiftX = 140;
// Band b covers frame rows 5b..5b+4, which are screen rows 90+5b..94+5b at the slot; each value is
// the middle row of its band, e.g. band 1 is 95..99, read at 97.
constexpr int kBandY[4] = {92, 97, 102, 107};

// Shared table for every urn. The bar numbers set the pixels ProgressBarOnPixels reads: barwidth
// 10 centre columns between 2-wide caps, bary 15 below the slot, and the fill 1 row down.
std::string const kInfo =
    "{ imagemask = '_mask', silhouettealpha = 0.5, offsetalpha = 0.5, "
    "offsetrolloverstartx = 40, offsetrolloverstarty = 0, offsetrolloverx = 40, offsetrollovery = -6, "
    "timerolloverglow = 100, timerolloveroffset = 100, timefadepart = 200, timevisible = 100, timetomove = 100, "
    "timeequip = 50, scaleequip = 1.5, timeunequip = 50, timetouse = 50, rotatetouse = 1, "
    "barwidth = 10, bary = 15, barfilly = 1, filltime = 100, "
    "frameleft = 'anims/frame_l', framecenter = 'anims/frame_c', frameright = 'anims/frame_r', "
    "fillleft = 'anims/fill_l', fillcenter = 'anims/fill_c', fillright = 'anims/fill_r' }";

// Adds the urn's frames, its mask and the six bar pieces to the memory files before each test, so
// every test can build inventories from table text alone.
class InventoryTest : public FindsTest {
protected:
    void SetUp() override
    {
        FindsTest::SetUp();
        // Paints the colour only on rows y / 5 == band (rows 5*band..5*band+4); every other pixel
        // is 0, which is fully transparent.
        auto band = [](int band, unsigned int colour) -> FramePaint {
            return [band, colour](int, int y) { return y / 5 == band ? colour : 0u; };
        };
        // Frame 0 is the whole object, white over all 20 rows; frame 1 is the holder, blue on band
        // 0; frame 2 is part 1, red on band 1; frame 3 is part 2, green on band 2.
        Animation("urn", 20, 20, {Flat(kWhite), band(0, 0xFF0000FFu), band(1, 0xFFFF0000u), band(2, 0xFF00FF00u)});
        // A fully opaque mask, so hit tests accept the whole 20 x 20 frame.
        Image("urn_mask", 20, 20, Flat(kWhite));
        // Frame caps are 2 x 4 and the centre 1 x 4, all yellow; the fill pieces are 1 x 2
        // magenta, so the fill sits inside the frame.
        for (char const* piece : {"frame_l", "frame_r"})
            Image(piece, 2, 4, Flat(kYellow));
        Image("frame_c", 1, 4, Flat(kYellow));
        for (char const* piece : {"fill_l", "fill_c", "fill_r"})
            Image(piece, 1, 2, Flat(kMagenta));
    }
    void TearDown() override
    {
        // Removes the WindowManager singleton that MissingImagesAreReportedOnceAndRaiseNoFlag
        // creates with new, before the base fixture tears down.
        Singleton<WindowManager>::Destroy();
        FindsTest::TearDown();
    }

    // Both tables are destroyed when Make returns, so the inventory gets only what it takes from
    // them in its constructor.
    std::unique_ptr<GameplayInventory> Make(std::string const& own, std::string const& info = kInfo)
    {
        std::unique_ptr<TLuaTable> table = lua.Table(own);
        std::unique_ptr<TLuaTable> shared = lua.Table(info);
        return std::make_unique<GameplayInventory>(table.get(), shared.get());
    }
    // The urn of two parts, in the bar at (100, 100).
    std::unique_ptr<GameplayInventory> Urn(std::string const& info = kInfo)
    {
        auto urn = Make("{ name = 'urn', actualname = 'URN_NAME', event = 'urn_done', image = 'anims/urn', "
                        "partcount = 2 }",
                        info);
        // Entering without animation and with no callback sets the urn's flags and position at
        // once, with no ticks needed.
        urn->Activate(nullptr, false);
        urn->SetPosition(kSlotX, 100);
        return urn;
    }
    // Each read clears to mid grey (128, 128, 128) and draws a whole frame, so a grey result means
    // nothing was drawn at that pixel.
    TColor32 DrawAndRead(GameplayInventory& inventory, int x, int y)
    {
        ClearScreen(TColor{0.5f, 0.5f, 0.5f, 1});
        Frame([&] { inventory.Draw(TDrawSpec()); });
        return Pixel(x, y);
    }
};

TEST_F(InventoryTest, BuiltFromItsTables)
{
    auto urn = Urn();
    EXPECT_STREQ(urn->m_name.c_str(), "urn");
    EXPECT_STREQ(urn->m_displayName.c_str(), "URN_NAME");
    EXPECT_STREQ(urn->m_eventName.c_str(), "urn_done");
    // Activate adds kActive to the kFollows the inventory is built with.
    EXPECT_EQ(urn->m_flags, GameplayInventory::kFollows | GameplayInventory::kActive);
    EXPECT_EQ(urn->m_partSet, (std::vector<bool>{false, false})) << "part p is frame p + 1";
    EXPECT_EQ(urn->m_imageTransform->m_width, 20u);
    // Half of the 20-pixel frame width.
    EXPECT_FLOAT_EQ(urn->m_size.m_value.x, 10.0f);
    EXPECT_FLOAT_EQ(urn->m_progressSpec.mAlpha, 1.0f) << "progressbaralpha defaults to 1";
    ASSERT_NE(urn->m_glow->mTexture, nullptr);
    EXPECT_EQ(urn->m_glow->mDrawSpec.mCenter.x, 18.0f);  // half of 20 + 16
    // The mask's rectangle, right and bottom excluded.
    EXPECT_TRUE(urn->HitTest(TPoint{90, 90}));
    // Centred on (100, 100), the 20-pixel mask spans 90..109 on both axes.
    EXPECT_TRUE(urn->HitTest(TPoint{109, 109}));
    EXPECT_FALSE(urn->HitTest(TPoint{110, 100}));
    EXPECT_FALSE(urn->HitTest(TPoint{100, 110}));
}

TEST_F(InventoryTest, LooksOnPixels)
{
    // Each case sets flags and the hint look on a fresh urn with part 1 shown, then reads each
    // band at the slot and at the lifted column.
    struct Case {
        char const* look;
        unsigned char flags;
        bool hint;
        // Red, green, blue at the slot and with the lift, per band.
        int slot[4][3];
        int lifted[4][3];
    } const cases[] = {
        {"collecting: holder, silhouette, shown parts", 0, false,
         {{0, 0, 128}, {255, 0, 0}, {64, 64, 64}, {64, 64, 64}},
         {{128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}}},
        {"complete: shadow at the slot, the whole object lifted", GameplayInventory::kComplete, false,
         {{64, 64, 64}, {64, 64, 64}, {64, 64, 64}, {64, 64, 64}},
         {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
        {"equipped: the whole object at the slot", GameplayInventory::kEquipped, false,
         {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
         {{128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}}},
        {"hint: shadow, then holder, silhouette and parts lifted", 0, true,
         {{64, 64, 64}, {64, 64, 64}, {64, 64, 64}, {64, 64, 64}},
         {{48, 48, 143}, {255, 0, 0}, {96, 96, 96}, {96, 96, 96}}},
    };
    // A new urn for each case keeps flags and draw specs from leaking between cases.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.look);
        auto urn = Urn();
        // Part 1 shown, part 2 not, so band 1 shows red and band 2 the silhouette in the
        // collecting look.
        urn->m_partSet[0] = true;
        urn->m_flags |= c.flags;
        urn->m_hintLook = c.hint;
        for (int band = 0; band < 4; ++band) {
            TColor32 const slot = DrawAndRead(*urn, kSlotX, kBandY[band]);
            EXPECT_TRUE(Near(slot, c.slot[band][0], c.slot[band][1], c.slot[band][2]))
                << "slot band " << band << ": " << Rgb(slot);
            TColor32 const lifted = DrawAndRead(*urn, kLiftX, kBandY[band]);
            EXPECT_TRUE(Near(lifted, c.lifted[band][0], c.lifted[band][1], c.lifted[band][2]))
                << "lifted band " << band << ": " << Rgb(lifted);
        }
        // Drawing changes the image's shared draw spec for shadows and silhouettes; these checks
        // make sure it is restored afterwards.
        EXPECT_FLOAT_EQ(urn->m_image->mDrawSpec.mAlpha, 1.0f) << "the alpha is put back";
        EXPECT_FLOAT_EQ(urn->m_image->mDrawSpec.mColor.r, 1.0f) << "the colour is put back";
    }
    // Deactivated, the urn draws nothing, so the first band reads as the grey background.
    auto idle = Urn();
    idle->Deactivate();
    EXPECT_TRUE(Near(DrawAndRead(*idle, kSlotX, kBandY[0]), 128, 128, 128)) << "inactive: nothing";
}

TEST_F(InventoryTest, ProgressBarOnPixels)
{
    // The bar's fill row is y = 116: the left cap at 94, the centre columns
    // 95..104, the right cap at 105; the frame is yellow, the fill magenta.
    enum { Y, M, G };  // yellow, magenta, the grey background
    // The found count for the case, then the expected colour at columns 94, 97, 104 and 105 on the
    // fill row.
    struct Case {
        unsigned int found;
        int at94, at97, at104, at105;
    } const cases[] = {
        {0, Y, Y, Y, Y},
        {1, M, M, Y, Y},
        {3, M, M, M, Y},  // past the count: every column filled, no right cap, no fade
        {2, G, G, G, G},  // complete: the bar fills and fades out
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.found);
        auto urn = Urn();
        urn->m_partsFound = c.found;
        // Ten 16 ms ticks (160 ms) run past filltime 100, so the fill and any fade have finished
        // before the pixels are read.
        urn->UpdateProgressBar();
        Ticks(10);
        int const expected[4] = {c.at94, c.at97, c.at104, c.at105};
        int const xs[4] = {94, 97, 104, 105};
        for (int i = 0; i < 4; ++i) {
            TColor32 const got = DrawAndRead(*urn, xs[i], 116);
            bool const ok = expected[i] == Y   ? Near(got, 255, 255, 0)
                            : expected[i] == M ? Near(got, 255, 0, 255)
                                               : Near(got, 128, 128, 128);
            EXPECT_TRUE(ok) << "x " << xs[i] << ": " << Rgb(got);
        }
        // The complete case has faded out, so its rectangle is not checked.
        if (c.found != 2) {
            // 14 wide (2 + 10 + 2) centred on x 100 gives 93..107; the top is 100 + bary 15 = 115,
            // and the bottom adds the 4-row frame height.
            EXPECT_EQ(urn->m_progressRect.left, 93);
            EXPECT_EQ(urn->m_progressRect.top, 115);
            EXPECT_EQ(urn->m_progressRect.right, 107);
            EXPECT_EQ(urn->m_progressRect.bottom, 119);
        }
    }
}

// timefadepart is 200 ms, so after six ticks (96 ms) the first part is part way in.
TEST_F(InventoryTest, TwoFindsShareOneFade)
{
    auto urn = Urn();
    urn->ActivatePart(1, true);
    Ticks(6);
    float const first = urn->m_partSpec.mAlpha;
    ASSERT_GT(first, 0.0f);
    ASSERT_LT(first, 0.9f);
    // A second find during that fade joins the running fade rather than starting a new one.
    urn->ActivatePart(2, true);
    EXPECT_GE(urn->m_partSpec.mAlpha, first) << "the second part joins the running fade";
    // Parts are held zero-based: parts 1 and 2 are indices 0 and 1.
    EXPECT_EQ(urn->m_fadingParts, (std::vector<unsigned int>{0, 1}));
    EXPECT_EQ(urn->m_partsFound, 2u);
    Tick();
    // Both parts are drawn at the one fade alpha.
    TColor32 const one = DrawAndRead(*urn, kSlotX, kBandY[1]);
    TColor32 const two = DrawAndRead(*urn, kSlotX, kBandY[2]);
    // Part 1 is red and part 2 green, so comparing one's red with the other's green compares the
    // two alphas they were drawn at.
    EXPECT_NEAR(one.Red(), two.Green(), 2) << Rgb(one) << " / " << Rgb(two);
    EXPECT_LT(one.Red(), 250);
    EXPECT_EQ(urn->m_flags & GameplayInventory::kComplete, 0) << "complete only when the fade ends";
    // Fifteen more ticks (240 ms) pass the 200 ms fade, which is when kComplete is set.
    Ticks(15);
    EXPECT_EQ(urn->m_flags & GameplayInventory::kComplete, GameplayInventory::kComplete);
    EXPECT_TRUE(urn->m_fadingParts.empty());
    EXPECT_FLOAT_EQ(urn->m_partSpec.mAlpha, 1.0f);
}

TEST_F(InventoryTest, RecordIsWritten)
{
    struct Case {
        char const* what;
        std::function<void(GameplayInventory&)> make;
        std::vector<unsigned char> record;
    } const cases[] = {
        {"never entered", [](GameplayInventory&) {}, {0x00, 0x00}},
        {"in the bar with part 1", [](GameplayInventory& i) {
             i.Activate(nullptr, false);
             // 0x81 is the active bit 0x80 with part 1's bit 0x01; the second byte is the found
             // count, 1.
             i.ActivatePart(1, true);
         }, {0x81, 0x01}},
        {"used up", [](GameplayInventory& i) {
             i.Activate(nullptr, false);
             i.ActivatePart(1, true);
             i.ActivatePart(2, true);
             i.Use(nullptr);
             i.Deactivate();
         }, {0x03, 0x02}},
        {"used up before its textures were made", [](GameplayInventory& i) { i.Use(nullptr); }, {0x00, 0x00}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto urn = Make("{ name = 'urn', image = 'anims/urn', partcount = 2 }");
        c.make(*urn);
        // Starting with one byte in the vector checks that GetSaveData appends its two bytes and
        // leaves the earlier byte alone.
        std::vector<unsigned char> record{0xAA};
        urn->GetSaveData(record);
        std::vector<unsigned char> expected{0xAA};
        expected.insert(expected.end(), c.record.begin(), c.record.end());
        EXPECT_EQ(record, expected);
    }
}

TEST_F(InventoryTest, RecordIsRead)
{
    using I = GameplayInventory;
    // Expected flags, part set, found count and bar alpha after reading the two-byte record.
    struct Case {
        unsigned char record[2];
        unsigned char flags;
        std::vector<bool> parts;
        unsigned int found;
        float barAlpha;
    } const cases[] = {
        {{0x00, 7}, I::kFollows, {}, 0, 1.0f},                                        // never entered
        {{0x81, 1}, I::kFollows | I::kActive, {true, false}, 1, 1.0f},                // in the bar
        {{0x83, 2}, I::kFollows | I::kActive | I::kComplete, {true, true}, 2, 0.0f},  // complete
        {{0x03, 9}, I::kUsed, {true, true}, 2, 1.0f},                                 // used up: exactly 0x02
        {{0x02, 0}, I::kUsed, {true, true}, 2, 1.0f},
    };
    for (Case const& c : cases) {
        // The label is the first byte of the record.
        SCOPED_TRACE(static_cast<int>(c.record[0]));
        auto urn = Make("{ name = 'urn', image = 'anims/urn', partcount = 2 }");
        urn->SetSaveData(c.record);
        EXPECT_EQ(urn->m_flags, c.flags);
        EXPECT_EQ(urn->m_partSet, c.parts);
        EXPECT_EQ(urn->m_partsFound, c.found);
        EXPECT_FLOAT_EQ(urn->m_progressSpec.mAlpha, c.barAlpha);
    }
}

TEST_F(InventoryTest, RecordOfTenParts)
{
    // Reading takes bit i for part i + 1 (the eighth in the active bit);
    // from the ninth on, parts read back as not shown.
    std::vector<FramePaint> frames(12, Flat(kWhite));
    // Twelve frames cover the whole object, the holder and ten parts.
    Animation("jar", 4, 4, frames);
    Image("jar_mask", 4, 4, Flat(kWhite));
    auto jar = Make("{ name = 'jar', image = 'anims/jar', partcount = 10 }");
    unsigned char const all[2] = {0xFF, 10};
    // Bits 0..6 are parts 1..7 and bit 7 (0x80) is part 8, so parts 9 and 10 read back false and
    // the jar is not complete.
    jar->SetSaveData(all);
    EXPECT_EQ(jar->m_partSet, (std::vector<bool>{true, true, true, true, true, true, true, true, false, false}));
    EXPECT_EQ(jar->m_flags & GameplayInventory::kComplete, 0);

    // Parts past the seventh are not written: a shown eighth part of an
    // inventory out of the bar must not make it read back in the bar.
    auto other = Make("{ name = 'jar', image = 'anims/jar', partcount = 10 }");
    other->Activate(nullptr, false);
    other->m_partSet[7] = true;
    other->m_partSet[9] = true;
    // The mask is cast to unsigned char so the complement matches the flag byte's width.
    other->m_flags &= static_cast<unsigned char>(~GameplayInventory::kActive);
    std::vector<unsigned char> record;
    other->GetSaveData(record);
    // Taken out of the bar, the jar writes two zero bytes, even with parts 8 and 10 set.
    EXPECT_EQ(record, (std::vector<unsigned char>{0x00, 0}));

    // A used-up inventory of nine parts stays used up across a save and load.
    auto nine = Make("{ name = 'jar', image = 'anims/jar', partcount = 9 }");
    unsigned char const usedUp[2] = {0x05, 9};
    nine->SetSaveData(usedUp);
    record.clear();
    nine->GetSaveData(record);
    // The used-up record is written with the seven part bits, 0x7F, and the count 9; read again,
    // that gives kUsed alone.
    EXPECT_EQ(record, (std::vector<unsigned char>{0x7F, 9}));
    auto again = Make("{ name = 'jar', image = 'anims/jar', partcount = 9 }");
    again->SetSaveData(record.data());
    EXPECT_EQ(again->m_flags, GameplayInventory::kUsed);
}

TEST_F(InventoryTest, KeptCallbackFiresOnce)
{
    auto urn = Urn();
    Probe move, enter, drop, later;
    // A move, and at once an animated entry with a callback: one callback
    // slot, so only the entry's is called.
    urn->MoveToPosition(200, 100, &move.record, 0);
    urn->Activate(&enter.record, true);
    Ticks(20);
    EXPECT_EQ(move.calls, 0);
    EXPECT_EQ(enter.calls, 1);
    // The move itself still completes even though its callback is dropped.
    EXPECT_FLOAT_EQ(urn->m_homePosition.x, 200.0f);

    // Dropping while not equipped does nothing.
    urn->Unequip(&drop.record);
    Ticks(20);
    EXPECT_EQ(drop.calls, 0);

    // A callback that starts another animation keeps the one it hands over.
    urn->Equip();
    Ticks(10);
    // Runs inside drop's callback, starting a move whose callback must survive the drop callback's
    // return.
    drop.then = [&] { urn->MoveToPosition(300, 100, &later.record, 0); };
    urn->Unequip(&drop.record);
    Ticks(20);
    EXPECT_EQ(drop.calls, 1);
    EXPECT_EQ(later.calls, 1);
    EXPECT_EQ(urn->m_flags & (GameplayInventory::kEquipped | GameplayInventory::kMoving), 0);
    EXPECT_FLOAT_EQ(urn->m_imageTransform->GetX(), 300.0f);

    // Used without a callback: nothing is called again.
    urn->Use(nullptr);
    Ticks(20);
    // Only enter, drop and later were called, once each; move never was.
    EXPECT_EQ(enter.calls + drop.calls + later.calls + move.calls, 3);
    EXPECT_EQ(urn->m_flags & GameplayInventory::kUsed, GameplayInventory::kUsed);
    EXPECT_FLOAT_EQ(urn->m_imageTransform->GetAlpha(), 0.0f);
}

TEST_F(InventoryTest, RolloverRequestIsRenewedEveryFrame)
{
    auto urn = Urn();
    for (int i = 0; i < 10; ++i) {
        urn->m_rolloverRequest = true;
        // The request is taken and cleared by Update, so it must be set again before every frame
        // to keep the rollover shown.
        urn->Update(16);
        Tick();
        EXPECT_FALSE(urn->m_rolloverRequest);
        EXPECT_TRUE(urn->m_rolloverShown);
    }
    EXPECT_FLOAT_EQ(urn->m_glow->mDrawSpec.mAlpha, 1.0f);
    // The glow has risen to offsetrollovery, -6.
    EXPECT_FLOAT_EQ(urn->m_glowTransform->GetY(), -6.0f);
    // Without the request, the rollover is hidden from this frame on.
    urn->Update(16);  // one frame without the request
    EXPECT_FALSE(urn->m_rolloverShown);
    Ticks(10);
    // 160 ms after the request stops, past timerolloveroffset 100, the glow has faded out and
    // dropped back to 0.
    EXPECT_FLOAT_EQ(urn->m_glow->mDrawSpec.mAlpha, 0.0f);
    EXPECT_FLOAT_EQ(urn->m_glowTransform->GetY(), 0.0f);
}

TEST_F(InventoryTest, MissingImagesAreReportedOnceAndRaiseNoFlag)
{
    // Needed so m_texturesLost can be read; TearDown destroys it.
    auto* tick = new WindowManager();
    struct Case {
        char const* what;
        std::string image, mask;
        char const* named;
        size_t parts;
        bool drawn;
    } const cases[] = {
        {"no mask", "anims/urn", "_none", "'anims/urn_none'", 2, true},
        {"no animation", "anims/nothing", "_mask", "'anims/nothing'", 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto urn = Make("{ name = 'urn', image = '" + c.image + "', partcount = 2 }",
                        "{ imagemask = '" + c.mask + "' }");
        testing::internal::CaptureStderr();
        urn->Activate(nullptr, false);
        // CreateTextures is called twice, with LoadAssets between, so a report repeated on each
        // try would fail the single-find check below.
        EXPECT_TRUE(urn->CreateTextures());
        urn->LoadAssets();
        EXPECT_TRUE(urn->CreateTextures());
        std::string const said = testing::internal::GetCapturedStderr();
        size_t const first = said.find(c.named);
        EXPECT_NE(first, std::string::npos) << said;
        EXPECT_EQ(said.find(c.named, first + 1), std::string::npos) << "once: " << said;
        EXPECT_FALSE(tick->m_texturesLost);
        // A missing mask still lets the animation draw; a missing animation leaves no texture and
        // no parts.
        EXPECT_EQ(urn->m_image->mTexture != nullptr, c.drawn);
        EXPECT_EQ(urn->m_partSet.size(), c.parts) << "under two frames there are no parts";
        EXPECT_FALSE(urn->HitTest(TPoint{0, 0}));
    }
}

TEST_F(InventoryTest, PartNumbersOutsideTheImageAndNoParts)
{
    auto urn = Urn();
    testing::internal::CaptureStderr();
    // The urn has parts 1 and 2 only, so 0 and 3 are reported and neither changes m_partSet or
    // starts a fade.
    urn->ActivatePart(0, true);
    urn->ActivatePart(3, false);
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no part 0"), std::string::npos) << said;
    EXPECT_NE(said.find("no part 3"), std::string::npos) << said;
    EXPECT_EQ(urn->m_partSet, (std::vector<bool>{false, false}));
    EXPECT_TRUE(urn->m_fadingParts.empty());
    EXPECT_EQ(urn->m_partsFound, 1u) << "the find still counts";

    testing::internal::CaptureStderr();
    // A partcount of 0 is reported while the inventory is being built.
    auto empty = Make("{ name = 'bare', image = 'anims/urn', partcount = 0 }");
    std::string const told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("'bare' has no parts"), std::string::npos) << told;
    Ticks(10);
    // With no parts, the bar reads as full and is already faded out after ten ticks.
    EXPECT_FLOAT_EQ(empty->m_progressSpec.mMatrix.m[2][0], 10.0f) << "the bar reads full";
    EXPECT_FLOAT_EQ(empty->m_progressSpec.mAlpha, 0.0f);
}

}  // namespace
}  // namespace adventuretest
