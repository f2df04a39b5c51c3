// The window type "AnimatedBitmap" built by a script: its place and size,
// the bitmap read through the window style, its tick, and the pausing while
// another modal lies over it.
#include <gtest/gtest.h>

#include "framework/widgets/animatedbitmap.h"
#include "framework/widgets/animatedbitmapwindow.h"
#include "nblib/window/modalwindow.h"
#include "tests/framework/widgets/bitmap_fixture.h"

namespace frameworktest {
namespace {

class BitmapWindowTest : public BitmapTest {
protected:
    void SetUp() override
    {
        BitmapTest::SetUp();
        manager->AddWindowType(str("AnimatedBitmap"), AnimatedBitmapWindow::ClassId());
    }
    void Do(std::string const& text) { EXPECT_EQ(script->DoLuaString(str(text.c_str())), 0) << text; }
    AnimatedBitmapWindow* Find(char const* name)
    {
        TWindow* w = manager->GetScreen()->GetChildWindow(str(name), -1);
        for (TModalWindow* modal : manager->GetModalStack())
            if (!w)
                w = modal->GetChildWindow(str(name), -1);
        return w && w->IsKindOf(AnimatedBitmapWindow::ClassId()) ? static_cast<AnimatedBitmapWindow*>(w) : nullptr;
    }
    void Post(int type)
    {
        manager->PostWindowMessage(new TMessage(type, str()));
        manager->DispatchMessages();
    }
};

TEST_F(BitmapWindowTest, ScriptBuiltWindowPausesUnderAModalAndResumes)
{
    // "initialalpha" comes from the default style.
    Do("SetDefaultStyle{ initialalpha = 0.5 }\n"
       "PushModal('base'); MakeDialog{ AnimatedBitmap{ name = 'bmp', x = 100, y = 50,"
       " move = { beginx = 100, beginy = 50, endx = 500, endy = 50, duration = 1000 } } }");
    AnimatedBitmapWindow* window = Find("bmp");
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetTypeName(), "AnimatedBitmapWindow");
    EXPECT_TRUE(window->IsKindOf(TWindow::ClassId()));
    TRect const r = window->GetRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    std::shared_ptr<AnimatedBitmap> bitmap = window->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetTransform().GetX(), 100.0f);
    EXPECT_EQ(bitmap->GetTransform().GetY(), 50.0f);
    EXPECT_EQ(bitmap->GetTransform().GetAlpha(), 0.5f);

    // The window's own tick updates the bitmap.
    auto tick = [&](unsigned int dt) {
        time->UpdateTime(time->m_now + dt);
        window->OnTaskAnimate();
        manager2->Update();
    };
    tick(0);
    for (int i = 0; i < 10; ++i)
        tick(10);
    float const moving = bitmap->GetTransform().GetX();
    EXPECT_GT(moving, 100.0f);

    // A dialog over the window's modal: message 1000 pauses everything.
    Do("PushModal('dialog')");
    Post(TMessage::kUserMessageBase);
    EXPECT_TRUE(bitmap->IsPaused());
    for (int i = 0; i < 20; ++i)
        tick(10);
    EXPECT_EQ(bitmap->GetTransform().GetX(), moving);
    Post(TMessage::kUserMessageBase);  // already paused: stays so
    EXPECT_TRUE(bitmap->IsPaused());
    Post(TMessage::kGeneric);
    EXPECT_TRUE(bitmap->IsPaused());

    // The dialog closes: its close message resumes the bitmap.
    Do("PopModal('dialog')");
    manager->ClearDestroyedWindows();  // the closed modal goes, telling of it
    manager->DispatchMessages();
    EXPECT_FALSE(bitmap->IsPaused());
    tick(10);
    EXPECT_GT(bitmap->GetTransform().GetX(), moving);
}

TEST_F(BitmapWindowTest, AWindowWithoutAParentIgnoresTheMessages)
{
    auto* window = new AnimatedBitmapWindow();
    Do("PushModal('other')");
    Post(TMessage::kUserMessageBase);  // reaches the listener; nothing happens
    EXPECT_EQ(window->GetBitmap(), nullptr);
    delete window;
    Post(TMessage::kUserMessageBase);  // the listener went with the window
}

}  // namespace
}  // namespace frameworktest
