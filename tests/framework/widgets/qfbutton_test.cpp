// The framework's image button, built by scripts as "Button" and driven by
// synthetic events: state images per state and slot on read-back pixels,
// toggle and radio buttons, the layout's geometry, the disable fade, frame
// animation, the drag rule and drawing without allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "framework/motion/deltatime.h"
#include "framework/widgets/qfbutton.h"
#include "framework/core/settings.h"
#include "framework/widgets/textobject.h"
#include "nblib/render/textsprite.h"
#include "framework/motion/transformmanager.h"
#include "nblib/render/animsprite.h"
#include "tests/framework/core/settings_fixture.h"
#include "tests/window/widget_fixture.h"
#include "tests/framework/widgets/anim_strip.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

}  // namespace

// Counts allocations only while a test asks. Every form that frees with
// the plain delete is replaced, so that no allocation of the runtime's (a
// sanitizer's) meets a free of ours.
void* operator new(std::size_t size)
{
    if (gCounting)
        ++gAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    if (gCounting)
        ++gAllocations;
    return std::malloc(size ? size : 1);
}
// Our operator new allocates with malloc, which the compiler cannot see
// when it checks that frees match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::nothrow_t const&) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

using namespace widgets;

namespace {

// Slot colours 1 to 6: red, green, blue, yellow, cyan, magenta.
unsigned char const kSlot[6][4] = {{255, 0, 0, 255}, {0, 255, 0, 255},   {0, 0, 255, 255},
                                   {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};

class QFButtonTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        mkdir((mRoot + "/assets/b").c_str(), 0755);
        for (int i = 0; i < 6; ++i)
            WriteImage("b/s" + std::to_string(i + 1) + ".png", 20, 20, kSlot[i]);
        Scan();
        manager->AddWindowType(str("Button"), QFButton::ClassId());
        mkdir((mRoot + "/user").c_str(), 0755);
        TFile::mUserDir = str((mRoot + "/user").c_str());
        TConfig::SetConfig(str(TConfig::kEncryptionKey), str("Qm9uZXNBbmRT"));
        time = new DeltaTime();
        time->m_firstUpdate = false;
        transforms = new TransformManager();
        settings = new Settings(&settingsHost);
        PushLogged();
    }
    void TearDown() override
    {
        Singleton<Settings>::Destroy();
        Singleton<TransformManager>::Destroy();
        Singleton<DeltaTime>::Destroy();
        TFile::mUserDir = str();
        WidgetTest::TearDown();
    }
    // A button named b at (100, 100) with the slot images of the list and
    // the extra keys.
    QFButton* Make(int images, std::string const& keys = "", int w = 20, int h = 20)
    {
        std::string list;
        for (int i = 1; i <= images; ++i)
            list += "'b/s" + std::to_string(i) + "', ";
        EXPECT_EQ(Lua("MakeDialog{ Button{ name = 'b', x = 100, y = 100, w = " + std::to_string(w) +
                      ", h = " + std::to_string(h) + ", buttongraphics = { " + list + "}" + keys + " } }"),
                  0);
        return Find<QFButton>("b");
    }
    // Which slot colour lies at the point, 0 for none.
    int SlotAt(int x, int y)
    {
        TColor32 const c = Pixel(x, y);
        for (int i = 0; i < 6; ++i)
            if (c.Red() == kSlot[i][0] && c.Green() == kSlot[i][1] && c.Blue() == kSlot[i][2])
                return i + 1;
        return 0;
    }
    int Shown()
    {
        Draw();
        return SlotAt(110, 110);
    }
    // One framework tick of dt ms over the button.
    void Tick(QFButton* b, unsigned int dt = 16)
    {
        time->m_delta = dt;
        time->m_now += dt;
        transforms->Update();
        b->OnTaskAnimate();
    }

    frameworktest::RecordingSettingsHost settingsHost;
    DeltaTime* time = nullptr;
    TransformManager* transforms = nullptr;
    Settings* settings = nullptr;
};

TEST_F(QFButtonTest, PushButtonStatesShowTheirSlots)
{
    QFButton* b = Make(6);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsKindOf(TButton::ClassId()));
    EXPECT_STREQ(b->GetTypeName(), "QFButton");
    EXPECT_EQ(Shown(), 1);
    Move(110, 110);
    EXPECT_EQ(Shown(), 3);
    Down(110, 110);
    EXPECT_EQ(Shown(), 2);
    Up(110, 110);
    EXPECT_EQ(Shown(), 3);
    Move(300, 300);
    EXPECT_EQ(Shown(), 1);
    b->Enable(false, false);
    EXPECT_EQ(Shown(), 4);
    Move(110, 110);  // swallowed while disabled
    EXPECT_EQ(Shown(), 4);
    b->Enable(true, false);
    EXPECT_EQ(Shown(), 1);
}

TEST_F(QFButtonTest, WithoutADisabledImageADisabledButtonShowsItsNormalOne)
{
    QFButton* b = Make(3);
    ASSERT_NE(b, nullptr);
    // Disabled by its own press (a help it opens), under the pointer: lit
    // until then, its normal image from then on, and after it again.
    Move(110, 110);
    Down(110, 110);
    Up(110, 110);
    EXPECT_EQ(Shown(), 3);
    b->Enable(false, false);
    EXPECT_EQ(Shown(), 1);
    Tick(b);
    EXPECT_FALSE(b->m_hovered);
    EXPECT_EQ(Shown(), 1);
    b->Enable(true, false);
    EXPECT_EQ(Shown(), 1);
    Down(110, 110);
    b->Enable(false, false);  // and when the press itself is cut
    EXPECT_EQ(Shown(), 1);
}

TEST_F(QFButtonTest, ToggleUsesTheOnSetAndRadioOnlyTheAlpha)
{
    QFButton* b = Make(6, ", type = kToggle, onalpha = 1, offalpha = 1");
    Move(110, 110);
    Down(110, 110);
    Up(110, 110);
    EXPECT_TRUE(b->IsOn());
    Tick(b);
    EXPECT_EQ(Shown(), 6);  // rollover, on
    Move(300, 300);
    EXPECT_EQ(Shown(), 4);  // normal, on
    Move(110, 110);
    Down(110, 110);
    EXPECT_EQ(Shown(), 5);  // pressed, on
    Up(110, 110);
    Tick(b);
    EXPECT_FALSE(b->IsOn());
    EXPECT_EQ(Shown(), 3);
    b->Enable(false, false);
    EXPECT_EQ(Shown(), 1);  // no disabled image for a toggle

    PushLogged();
    QFButton* r = Make(6, ", type = kRadio, onalpha = 0.5, offalpha = 0.25");
    EXPECT_FLOAT_EQ(r->m_imageSpec.mAlpha, 0.25f);
    r->SetOn(true);
    Tick(r);
    EXPECT_EQ(r->m_current, 0u);  // the slot stays
    EXPECT_FLOAT_EQ(r->m_imageSpec.mAlpha, 0.5f);
    r->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(r->m_imageSpec.mAlpha, 0.25f);
}

TEST_F(QFButtonTest, SlotPastTheListDrawsNothing)
{
    ASSERT_NE(Make(1), nullptr);
    Move(110, 110);
    EXPECT_EQ(Shown(), 0);
    Move(300, 300);
    EXPECT_EQ(Shown(), 1);
}

TEST_F(QFButtonTest, Geometry)
{
    struct Case {
        char const* keys;
        int w, h;
        TRect rect;
        float cx, cy;
    } const cases[] = {
        {", clickxoffset = 2, clickyoffset = 2", 20, 20, {100, 100, 122, 122}, 11 + 2, 11 + 2},
        {", disabledxoffset = -3", 20, 20, {97, 100, 120, 120}, 11 + 3, 10},
        {", rotate = 1", 100, 40, {100, 100, 140, 200}, 20, 50},
    };
    for (Case const& c : cases) {
        PushLogged();
        QFButton* b = Make(0, c.keys, c.w, c.h);
        ASSERT_NE(b, nullptr) << c.keys;
        TRect r;
        b->GetWindowRect(&r);
        EXPECT_EQ(r.left, c.rect.left) << c.keys;
        EXPECT_EQ(r.top, c.rect.top) << c.keys;
        EXPECT_EQ(r.right, c.rect.right) << c.keys;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.keys;
        EXPECT_FLOAT_EQ(b->m_imageSpec.mMatrix.m[2][0], c.cx) << c.keys;
        EXPECT_FLOAT_EQ(b->m_imageSpec.mMatrix.m[2][1], c.cy) << c.keys;
        EXPECT_FLOAT_EQ(b->m_positionSpec.mMatrix.m[2][0], static_cast<float>(c.rect.left)) << c.keys;
    }
    // m_positionSpec moves the window on the next tick.
    QFButton* b = Find<QFButton>("b");
    b->m_positionSpec.mMatrix.m[2][0] = 50.7f;
    Tick(b);
    TRect r;
    b->GetWindowRect(&r);
    EXPECT_EQ(r.left, 50);

    // Places are in the parent: a button 10 pixels into a panel at (200,
    // 150) stays there, through the layout and the ticks.
    PushLogged();
    ASSERT_EQ(Lua("MakeDialog{ Window{ name = 'panel', x = 200, y = 150, w = 300, h = 200,"
                  " Button{ name = 'inner', x = 10, y = 12, buttongraphics = { 'b/s1' }, clickxoffset = -2 } } }"),
              0);
    QFButton* inner = Find<QFButton>("inner");
    ASSERT_NE(inner, nullptr);
    Tick(inner);
    EXPECT_EQ(inner->GetRect().left, 8);
    EXPECT_EQ(inner->GetRect().top, 12);
    EXPECT_FLOAT_EQ(inner->m_positionSpec.mMatrix.m[2][0], 8.0f);
    inner->GetWindowRect(&r);
    EXPECT_EQ(r.left, 208);
    EXPECT_EQ(r.top, 162);
}

TEST_F(QFButtonTest, DisableFadesTo05In300msAndAlpha1SwitchesFadesOff)
{
    QFButton* b = Make(6, ", alphadisabledfade = 0.5, timedisabledfade = 300");
    b->Enable(false, true);
    float last = b->m_fadeSpec.mAlpha;
    EXPECT_FLOAT_EQ(last, 1.0f);
    // The fade starts with the first tick and ends 300 ms later.
    for (int i = 0; i < 20; ++i) {
        Tick(b);
        EXPECT_LE(b->m_fadeSpec.mAlpha, last) << i;
        last = b->m_fadeSpec.mAlpha;
    }
    EXPECT_FLOAT_EQ(b->m_fadeSpec.mAlpha, 0.5f);
    b->Enable(false, true);  // already disabled: nothing
    b->Enable(true, false);
    EXPECT_FLOAT_EQ(b->m_fadeSpec.mAlpha, 1.0f);

    PushLogged();
    QFButton* plain = Make(6, ", alphadisabledfade = 1.0, timedisabledfade = 300");
    plain->Enable(false, true);
    Tick(plain);
    EXPECT_FLOAT_EQ(plain->m_fadeSpec.mAlpha, 1.0f);
    EXPECT_EQ(plain->m_current, 3u);
}

// A modal pushed over the button's own pauses a running disable fade at the
// next "screen built" message; the fade goes on once that modal closes.
TEST_F(QFButtonTest, AFadeWaitsWhileAnotherModalCoversTheButton)
{
    QFButton* b = Make(6, ", alphadisabledfade = 0.5, timedisabledfade = 300");
    b->Enable(false, true);
    for (int i = 0; i < 6; ++i)
        Tick(b);
    float const midway = b->m_fadeSpec.mAlpha;
    EXPECT_LT(midway, 1.0f);
    EXPECT_GT(midway, 0.5f);

    TModalWindow* cover = PushLogged();
    manager->PostWindowMessage(new TMessage(TMessage::kUserMessageBase, str()));
    manager->DispatchMessages();
    EXPECT_TRUE(b->m_fadePaused);
    for (int i = 0; i < 30; ++i)
        Tick(b);
    EXPECT_FLOAT_EQ(b->m_fadeSpec.mAlpha, midway);

    // The cover, closed and gone at the next frame, says so.
    manager->PopModalWindow(cover);
    Frame();
    EXPECT_FALSE(b->m_fadePaused);
    for (int i = 0; i < 30; ++i)
        Tick(b);
    EXPECT_FLOAT_EQ(b->m_fadeSpec.mAlpha, 0.5f);
}

TEST_F(QFButtonTest, FramesOfAnAnimatedStateImage)
{
    mkdir((mRoot + "/assets/anims").c_str(), 0755);
    WriteImage("anims/sheet.png", 40, 10, kSlot[0]);
    WriteAsset("anims/spin.xml", StripAnimationXml("sheet.png", 4, 10, 10));
    Scan();
    EXPECT_EQ(Lua("MakeDialog{ Button{ name = 'b', x = 100, y = 100, w = 20, h = 20,"
                  " buttongraphics = { 'anims/spin' }, animatespeed = 100, loopanimation = false } }"),
              0);
    QFButton* b = Find<QFButton>("b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->m_images[0]->GetNumFrames(), 4);
    for (int i = 0; i < 28; ++i)
        Tick(b);
    EXPECT_EQ(b->m_frame, 4u);
    EXPECT_EQ(b->m_images[0]->GetCurrentFrame(), 4);

    // A period of 0 holds the frame.
    PushLogged();
    EXPECT_EQ(Lua("MakeDialog{ Button{ name = 'b', x = 100, y = 100, w = 20, h = 20,"
                  " buttongraphics = { 'anims/spin' }, animatespeed = 0 } }"),
              0);
    QFButton* held = Find<QFButton>("b");
    for (int i = 0; i < 5; ++i)
        Tick(held);
    EXPECT_EQ(held->m_frame, 0u);
}

TEST_F(QFButtonTest, DraggedOntoWithTheMouseHeldChangesNothing)
{
    QFButton* b = Make(6);
    settings->m_mouseDown = true;
    Move(110, 110);
    EXPECT_FALSE(b->m_hovered);
    EXPECT_EQ(Shown(), 1);
    settings->m_mouseDown = false;
    Move(111, 111);
    EXPECT_TRUE(b->m_hovered);
    EXPECT_EQ(Shown(), 3);
}

// The button's drawing adds no allocation of its own to what drawing its
// sprites directly costs in the engine.
TEST_F(QFButtonTest, DrawingAllocatesNothing)
{
    QFButton* b = Make(6, ", images = { { image = 'b/s4', x = 3, y = 3 } }, clickxoffset = 1");
    Down(110, 110);
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    TDrawSpec const spec = b->m_imageSpec.Combine(b->m_fadeSpec);
    auto count = [&](auto const& draw) {
        draw();  // the first draw may make what the renderer keeps
        gAllocations = 0;
        gCounting = true;
        for (int i = 0; i < 1000; ++i)
            draw();
        gCounting = false;
        return gAllocations.load();
    };
    long const sprites = count([&] {
        renderer->Begin2d();
        b->m_images[b->m_current]->Draw(spec, -1);
        b->m_extraImages[0]->Draw(spec, -1);
        renderer->End2d();
    });
    long const button = count([&] { b->Draw(); });
    renderer->EndDraw(false);
    EXPECT_LE(button, sprites);
}

TEST(QFButtonLabel, PlainTextKeepsOnlyLineBreaks)
{
    struct Case {
        char const* text;
        char const* plain;
    } const cases[] = {
        {"a<br>b", "a<br>b"},
        {"<font color='#ff0000'>word</font>", "word"},
        {"<b><br>x", "<br>x"},
        {"ab<c", "ab"},
        {"<br><i>x</i><br>", "<br>x<br>"},
        {"no tags", "no tags"},
        {"", ""},
    };
    for (Case const& c : cases)
        EXPECT_STREQ(QFButton::StripMarkup(str(c.text)).c_str(), c.plain) << c.text;
}

TEST_F(QFButtonTest, TextWithoutAFontIsFatal)
{
    QFButton* b = Make(1, ", type = kToggle, offalpha = 0.5, text = '#Hi'");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->m_imageSpec.mAlpha, 1.0f);  // the layout stopped before the off alpha
    Frames(2);
    EXPECT_GT(host.exits, 0);
}

TEST_F(QFButtonTest, LabelWithOverlayAndShadowOnPixels)
{
    QFButton* b = Make(0, ", text = '#HHHH', textwidth = 0.5, drawtextoverlay = true,"
                          " dropshadowoffset = 3, dropshadowcolor = { 1, 0, 0, 1 },"
                          " font = { '', 30, { 1, 1, 1, 1 } }", 160, 40);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->m_labels[QFButton::kLabelNormal]);
    EXPECT_FALSE(b->m_labels[QFButton::kLabelRollover]);
    ASSERT_EQ(b->m_labelExtras.size(), 2u);  // overlay, then shadow
    EXPECT_EQ(b->m_labelExtras[1]->m_textSprite->mLayer, -1);
    EXPECT_EQ(b->m_labelExtras[0]->m_bounds.right - b->m_labelExtras[0]->m_bounds.left, 80);

    Draw();
    int white = 0, red = 0, shadowUnder = 0;
    for (int y = 100; y < 146; ++y)
        for (int x = 100; x < 266; ++x) {
            TColor32 const c = Pixel(x, y);
            bool const isWhite = c.Red() > 200 && c.Green() > 200 && c.Blue() > 200;
            bool const isRed = c.Red() > 200 && c.Green() < 60 && c.Blue() < 60;
            white += isWhite;
            red += isRed;
            if (isRed) {
                TColor32 const above = Pixel(x - 3, y - 3);
                shadowUnder += above.Red() > 200 && above.Green() > 200;
            }
        }
    EXPECT_GT(white, 20);
    EXPECT_GT(red, 20);
    EXPECT_GT(shadowUnder, 5);

    b->SetText(str("Yo"));
    for (auto const& extra : b->m_labelExtras)
        EXPECT_EQ(extra->m_textSprite->GetText(), str("Yo"));

    // Without "text" the engine button's own label child takes it.
    PushLogged();
    EXPECT_EQ(Lua("MakeDialog{ Button{ name = 'b', x = 10, y = 10, w = 60, h = 20,"
                  " Text{ name = 'label', x = 0, y = 0, w = 60, h = 20, label = 'old' } } }"),
              0);
    QFButton* plain = Find<QFButton>("b");
    plain->SetText(str("new"));
    EXPECT_EQ(plain->GetLabel(), str("new"));
    EXPECT_FALSE(plain->m_labels[QFButton::kLabelNormal]);
}

}  // namespace

// A button switched off by its own press while the pointer is on it (the
// last scroll step of a bar) must not keep the mouse: the other button still
// takes clicks, before and after the next tick.
TEST_F(QFButtonTest, AButtonDisabledUnderThePointerLetsTheOthersHaveTheMouse)
{
    EXPECT_EQ(Lua("MakeDialog{ Button{ name = 'left', x = 10, y = 10, w = 20, h = 20, buttongraphics = { 'b/s1', 'b/s2', "
                  "'b/s3', 'b/s4' } }, Button{ name = 'right', x = 100, y = 10, w = 20, h = 20, buttongraphics = { "
                  "'b/s1', 'b/s2', 'b/s3', 'b/s4' } } }"),
              0);
    auto* left = Find<QFButton>("left");
    auto* right = Find<QFButton>("right");
    ASSERT_TRUE(left && right);
    Click(110, 20);
    right->Enable(false, false);
    // The move that leaves the old listener is its own; the next one reaches
    // the other button.
    Move(20, 20);
    Move(21, 21);
    EXPECT_TRUE(left->m_hovered);
    Tick(right);
    Tick(left);
    Move(22, 22);
    EXPECT_TRUE(left->m_hovered);
}
