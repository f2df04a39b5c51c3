// The demo's first start asks the player's name in the framework's text
// field, whose OK button shows once a name is typed; the next start greets
// the saved player. Runs the staged demo's scripts with Settings over a
// temporary user folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "framework/widgets/customtextedit.h"
#include "framework/motion/deltatime.h"
#include "framework/widgets/qfbutton.h"
#include "framework/screens/screentypes.h"
#include "framework/core/settings.h"
#include "nblib/files/settings.h"
#include "nblib/window/text.h"
#include "tests/framework/core/settings_fixture.h"
#include "tests/window/widget_fixture.h"

using namespace widgets;

namespace {

class DemoProfile : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        mkdir((mRoot + "/user").c_str(), 0755);
        TFile::ShutDownFileSystem();
        TFile::mWorkDir = str(NB_BIN_DIR);
        TFile::mUserDir = str((mRoot + "/user").c_str());
        Scan();
        ASSERT_TRUE(nbApplySettings());
        TConfig::SetConfig(str(TConfig::kEncryptionKey), str("Qm9uZXNBbmRT"));
        manager->EnableStringTable(true);
        // The game's types: the framework's button, text field and screens.
        manager->AddWindowType(str("TextEdit"), CustomTextEdit::ClassId());
        manager->AddWindowType(str("Button"), QFButton::ClassId());
        RegisterScreenWindowTypes(*manager);
        new DeltaTime();
    }
    void TearDown() override
    {
        Singleton<Settings>::Destroy();
        Singleton<DeltaTime>::Destroy();
        TFile::mUserDir = str();
        WidgetTest::TearDown();
    }
    // One start of the title screen.
    void Start()
    {
        Singleton<Settings>::Destroy();
        new Settings(&host);
        ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
        Frames(3);
    }
    std::string Greeting()
    {
        auto* text = Find<TText>("greeting");
        return text ? text->GetText().c_str() : "(none)";
    }
    frameworktest::RecordingSettingsHost host;
};

TEST_F(DemoProfile, FirstStartAsksTheNameAndTheNextGreetsIt)
{
    Start();
    ASSERT_NE(Find<CustomTextEdit>("playername"), nullptr);
    TWindow* ok = Find<TWindow>("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->IsVisible());
    for (char c : std::string("Ada"))
        Char(c);
    EXPECT_TRUE(ok->IsVisible());
    // The middle of the button on the screen.
    TPoint origin{0, 0};
    ok->ScreenToClient(&origin);
    Click(ok->GetWindowWidth() / 2 - origin.x, ok->GetWindowHeight() / 2 - origin.y);
    Frames(3);
    EXPECT_EQ(Find<CustomTextEdit>("playername"), nullptr);
    EXPECT_EQ(Greeting(), "Welcome, Ada");
    EXPECT_EQ(Settings::m_instance->GetNumUsers(), 1u);

}

TEST_F(DemoProfile, ALaterStartGreetsTheSavedPlayer)
{
    // What an earlier start saved.
    (new Settings(&host))->CreateNewUser(str("Bram"));
    Singleton<Settings>::Destroy();
    Start();
    EXPECT_EQ(Find<CustomTextEdit>("playername"), nullptr);
    EXPECT_EQ(Greeting(), "Welcome back, Bram");
}

}  // namespace
