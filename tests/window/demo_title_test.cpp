// The demo's title screen from the staged assets: its menu buttons drawn by
// our widget art, the options dialog opened and closed through them, and
// Quit ending the game.
#include <gtest/gtest.h>

#include "nblib/files/settings.h"
#include "nblib/window/button.h"
#include "nblib/window/slider.h"
#include "nblib/window/textedit.h"

#include "widget_fixture.h"

using namespace widgets;

namespace {

class DemoTitle : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        TFile::ShutDownFileSystem();
        TFile::mWorkDir = str(NB_BIN_DIR);
        Scan();
        // The demo's configuration, as the platform reads it at start-up.
        ASSERT_TRUE(nbApplySettings());
        // The platform turns string-table lookup on at start-up.
        manager->EnableStringTable(true);
        ASSERT_EQ(TConfig::GetConfig(str(TConfig::kFixButtonMaskScaling), str()), str("1"));
        ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
        Frames(2);
    }
    // Clicks the middle of a button of the top modal.
    void ClickButton(char const* name) {
        auto* button = Find<TButton>(name);
        ASSERT_NE(button, nullptr) << name;
        TRect r;
        button->GetWindowRect(&r);
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Frames(3);
    }
};

TEST_F(DemoTitle, TheMenuButtonsShowTheirPicturesAndTakeClicksInsideTheirMask) {
    for (char const* name : {"play", "options", "quit"}) {
        auto* button = Find<TButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->GetWindowWidth(), 160) << name;
        EXPECT_EQ(button->GetWindowHeight(), 40) << name;
        EXPECT_EQ(button->GetMaskWidth(), 80) << name;
    }
    auto* play = Find<TButton>("play");
    TRect r;
    play->GetWindowRect(&r);
    Draw();
    // Left of the caption.
    TColor32 const normal = Pixel(r.left + 20, r.top + 20);
    EXPECT_GT(normal.Red(), normal.Blue());
    // The corner lies outside the mask's rounded shape: no roll-over there.
    Move(r.left + 1, r.top + 1);
    EXPECT_EQ(play->GetMouseState(), TButton::kNormal);
    Move(r.left + 80, r.top + 20);
    EXPECT_EQ(play->GetMouseState(), TButton::kRollover);
    Draw();
    EXPECT_NE(Pixel(r.left + 20, r.top + 20).mValue, normal.mValue);
}

TEST_F(DemoTitle, OptionsOpensTheDialogWithItsVolumeSlider) {
    TModalWindow* title = manager->GetTopModalWindow();
    ClickButton("options");
    TModalWindow* dialog = manager->GetTopModalWindow();
    ASSERT_NE(dialog, title);
    auto* volume = Find<TSlider>("volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->IsHorizontal());
    EXPECT_FLOAT_EQ(volume->GetValue(), 0.8f);
    ClickButton("done");
    EXPECT_EQ(manager->GetTopModalWindow(), title);
}

TEST_F(DemoTitle, TheNameTypedInOptionsComesBackFromTheDialog) {
    ClickButton("options");
    auto* entry = Find<TTextEdit>("playername");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(manager->GetFocusWindow(), entry);
    for (char const* ch : {"M", "a", "r", "\xC3\xA9", "<", "n"}) {
        Send(TEvent::kUTF8Char, 0, 0, static_cast<int>(str::to_utf32(ch)));
    }
    Frames(1);
    ClickButton("done");
    EXPECT_EQ(script->GetGlobalString(str("gPlayerName")), str("Mar\xC3\xA9<n"));
    auto* greeting = Find<TText>("greeting");
    ASSERT_NE(greeting, nullptr);
    // The name is shown as text, its '<' escaped from the markup.
    EXPECT_EQ(greeting->GetText(), str("Welcome, Mar\xC3\xA9\\<n"));
}

TEST_F(DemoTitle, QuitEndsTheGame) {
    EXPECT_EQ(host.exits, 0);
    ClickButton("quit");
    EXPECT_EQ(host.exits, 1);
}

} // namespace
