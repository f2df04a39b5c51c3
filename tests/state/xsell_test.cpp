// The cross-promotion window built by a script on a real offscreen frame:
// texts from the content file, hidden slots, the link colour, escaped text,
// the centring of buttons and logos, and links handed to a stand-in opener
// that is first on the PATH. Last, the facade registers the window type.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "nblib/platform/entry.h"
#include "nblib/platform/platform.h"
#include "nblib/render/fontdata.h"
#include "nblib/render/minivecdraw.h"
#include "nblib/state/gamestate.h"
#include "nblib/state/gamestateseams.h"
#include "nblib/state/xsellwindow.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/text.h"
#include "nblib/window/windowscriptseams.h"
#include "nblib/window/windowseams.h"
#include "tests/platform/platform_fakes.h"
#include "tests/render/textfonts.h"
#include "tests/window/e2e_fixture.h"

namespace {

// Three games: escapes, a kept colour, a hostile colour, a short colour;
// links that may and may not be opened.
char const kThreeGames[] =
    "<xsell>\n"
    "  <gameinfo description=\"Fish &lt;b&gt;deep&lt;/b&gt; a\\b\" linktext=\"Play &lt;now&gt;\" color=\"ff0000\""
    "    link=\"https://example.com/one?a=1&amp;b=2\"/>\n"
    "  <gameinfo description=\"Two\" linktext=\"Get\" color=\"&quot;&gt;&lt;i&gt;x\" link=\"javascript:alert(1)\"/>\n"
    "  <gameinfo description=\"Three\" linktext=\"More\" color=\"abc\" link=\"\"/>\n"
    "  <sitelink link=\"http://example.com/site\"/>\n"
    "  <sitelink link=\"http://example.com/second\"/>\n"
    "  <centertext text1=\"Our games\" text2=\"&lt;b&gt;More&lt;/b&gt;\"/>\n"
    "</xsell>\n";

// Eight games, no site link; the seventh has no link text, the fifth a
// mail address for a link.
std::string EightGames() {
    std::string xml = "<xsell>\n";
    for (int n = 1; n <= 8; ++n) {
        std::string const k = std::to_string(n);
        xml += "  <gameinfo description=\"Game " + k + "\" linktext=\"" + (n == 7 ? "" : "Get " + k) +
               "\" color=\"00ff00\" link=\"" + (n == 5 ? "mailto:a@example.com" : "http://example.com/" + k) +
               "\"/>\n";
    }
    return xml + "</xsell>\n";
}

class XSellTest : public e2e::ScriptWindowTest {
protected:
    void SetUp() override {
        ScriptWindowTest::SetUp();
        // Without its window system (a failed set-up) there is nothing to add to.
        if (HasFatalFailure())
            return;
        TNbMiniVecDraw::DeleteInstance();
        TFontData::DeleteInstance();
        for (char const* sub : {"/assets/fonts", "/assets/xsell", "/bin"}) mkdir((mRoot + sub).c_str(), 0755);
        std::vector<unsigned char> box = textfonts::BoxFont();
        WriteAsset("fonts/box.mvec", std::string(box.begin(), box.end()));
        WriteAsset("xsell/xsell.xml", kThreeGames);
        WriteAsset("xsell/eight.xml", EightGames());
        WriteAsset("xsell/broken.xml", "<other><gameinfo description='x'/></other>");
        manager->AddWindowType(str("XSellWindow"), TXSellWindow::ClassId());

        // The stand-in opener writes down its one argument.
        mOpened = mRoot + "/opened.txt";
        std::string const opener = mRoot + "/bin/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << mOpened << "'\n";
        chmod(opener.c_str(), 0755);
        char const* path = getenv("PATH");
        mOldPath = path ? path : "";
        setenv("PATH", (mRoot + "/bin:" + mOldPath).c_str(), 1);
    }
    void TearDown() override {
        if (!mOldPath.empty())
            setenv("PATH", mOldPath.c_str(), 1);
        TNbMiniVecDraw::DeleteInstance();
        TFontData::DeleteInstance();
        ScriptWindowTest::TearDown();
    }

    // A screen with the window at (x, y) and the full set of slots: each
    // button is authored at the centre it should end on, its command opens
    // its game's link.
    void Build(std::string const& options, int x = 0, int y = 0) {
        std::string children;
        for (int n = 1; n <= 8; ++n) {
            std::string const k = std::to_string(n);
            children += "Text{ name = 'descrip" + k + "', x = 200, y = " + std::to_string(n * 60) +
                        ", w = 560, h = 30, font = { 'fonts/box.mvec', 20, { 1, 1, 1, 1 } } },\n"
                        "Button{ name = 'xsellbutton" + k + "', x = 100, y = " + std::to_string(50 + (n - 1) * 60) +
                        ", w = 40, h = 20, command = function() LaunchGameLink(" + k + ") end },\n";
        }
        children += "Text{ name = 'centertext1', x = 10, y = 540, w = 300, h = 30 },\n"
                    "Text{ name = 'centertext2', x = 10, y = 570, w = 300, h = 30 },\n"
                    "Button{ name = 'gamesite', x = 450, y = 575, w = 100, h = 30,"
                    "  command = function() LaunchGameLink(0) end },\n"
                    "Window{ name = 'sitelogo', x = 700, y = 40, w = 61, h = 33 },\n"
                    "Window{ name = 'nimbrellogo', x = 700, y = 100, w = 60, h = 30 },\n";
        std::string const dialog = "  PushModal( 'promo' )\n"
                                   "  MakeDialog{ XSellWindow{ name = 'promo', x = " +
                                   std::to_string(x) + ", y = " + std::to_string(y) + ", w = 780, h = 590, " +
                                   options + ",\n" + children + "  } }\n  SetupXSell()\n";
        if (mRunning) {
            // The screen script still waits: later layouts go in from outside.
            manager->PopModal(str("promo"));
            Frames(1);
            ASSERT_EQ(script->DoLuaString(str(dialog.c_str())), 0);
        } else {
            WriteAsset("scripts/xsell.lua", "return function()\n" + dialog +
                                                "  while true do WaitForMessage() end\n"
                                                "end\n");
            Scan();
            ASSERT_TRUE(script->RunScript(str("scripts/xsell.lua")));
            mRunning = true;
        }
        Frames(2);
        ASSERT_NE(Window("xsellbutton1"), nullptr);
    }
    TWindow* Window(std::string const& name) {
        TModalWindow* top = manager->GetTopModalWindow();
        return top ? top->GetChildWindow(str(name.c_str()), -1) : nullptr;
    }
    TXSellWindow* XSell() { return dynamic_cast<TXSellWindow*>(Window("xsellbutton1")->GetParent()); }
    std::string Text(std::string const& name) {
        auto* text = dynamic_cast<TText*>(Window(name));
        return text ? text->GetText().c_str() : "(none)";
    }
    bool Visible(std::string const& name) { return Window(name)->IsVisible(); }
    TPoint Position(std::string const& name) {
        TRect const& r = Window(name)->GetRect();
        return TPoint{r.left, r.top};
    }
    // Presses a button as a click on a link would; its command runs when
    // the script takes the message.
    void Press(std::string const& name) {
        Window(name)->GetModalButton()->DoCommand();
        Frames(2);
    }

    // What the opener has written so far, once it holds the lines expected
    // (the opener runs on its own; a few seconds at most).
    std::string Opened(size_t lines) {
        std::string text;
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(mOpened);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }
    // True when some pixel of the window's rectangle has the colour.
    bool Shows(std::string const& name, unsigned char r, unsigned char g, unsigned char b) {
        TRect rect;
        Window(name)->GetWindowRect(&rect);
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) {
                TColor32 const c = Pixel(x, y);
                if (c.Red() == r && c.Green() == g && c.Blue() == b) return true;
            }
        return false;
    }

    std::string mOpened;
    std::string mOldPath;
    bool mRunning = false;
};

TEST_F(XSellTest, ThreeGamesFillTheirTextsEscapedAndHideTheOtherSlots) {
    Build("autoexpand = true");

    // Markup in the file shows as written; the colour is used only when it
    // is six hex digits, so a hostile value cannot end the tag.
    EXPECT_EQ(Text("descrip1"), "Fish \\<b>deep\\</b> a\\\\b <u><font color=\"ff0000\"><a id='xsellbutton1'>"
                                "Play \\<now></a></font></u>");
    EXPECT_EQ(Text("descrip2"), "Two <u><font color=\"003cff\"><a id='xsellbutton2'>Get</a></font></u>");
    EXPECT_EQ(Text("descrip3"), "Three <u><font color=\"003cff\"><a id='xsellbutton3'>More</a></font></u>");
    EXPECT_EQ(Text("centertext1"), "Our games");
    EXPECT_EQ(Text("centertext2"), "<b>More</b>");
    EXPECT_EQ(Text("descrip4"), "");

    for (int n = 1; n <= 8; ++n) {
        std::string const k = std::to_string(n);
        EXPECT_EQ(Visible("descrip" + k), n <= 3) << n;
        EXPECT_EQ(Visible("xsellbutton" + k), n <= 3) << n;
        // Hiding clears the visible flag only.
        EXPECT_EQ(Window("xsellbutton" + k)->GetFlags() & ~static_cast<unsigned int>(TWindow::kVisible),
                  Window("xsellbutton1")->GetFlags() & ~static_cast<unsigned int>(TWindow::kVisible));
    }
    EXPECT_TRUE(Visible("gamesite"));
    EXPECT_EQ(XSell()->GetLink(0), str("http://example.com/site")) << "the first site link";
    EXPECT_EQ(XSell()->GetLink(1), str("https://example.com/one?a=1&b=2"));

    // On the frame: the kept colour, the fallback, and the escaped text laid
    // out as characters rather than swallowed as tags.
    Draw();
    EXPECT_TRUE(Shows("descrip1", 255, 0, 0));
    EXPECT_TRUE(Shows("descrip2", 0, 0x3c, 0xff));
    EXPECT_FALSE(Shows("descrip2", 255, 0, 0));
    EXPECT_TRUE(Shows("descrip1", 255, 255, 255));
}

TEST_F(XSellTest, EightGamesUseSevenAndNoSiteLinkHidesTheSiteButton) {
    Build("config = 'xsell/eight.xml'");
    for (int n = 1; n <= 8; ++n) {
        std::string const k = std::to_string(n);
        EXPECT_EQ(Visible("descrip" + k), n <= 7) << n;
        EXPECT_EQ(Visible("xsellbutton" + k), n <= 7) << n;
    }
    EXPECT_EQ(Text("descrip6"), "Game 6 <u><font color=\"00ff00\"><a id='xsellbutton6'>Get 6</a></font></u>");
    EXPECT_EQ(Text("descrip7"), "Game 7") << "no link text, no link";
    EXPECT_EQ(Text("descrip8"), "");
    EXPECT_EQ(XSell()->GetLink(7), str("http://example.com/7"));
    EXPECT_EQ(XSell()->GetLink(8), str());
    EXPECT_FALSE(Visible("gamesite"));
    EXPECT_EQ(XSell()->GetLink(0), str());
    EXPECT_EQ(Text("centertext1"), "") << "no centre texts in the file";
}

TEST_F(XSellTest, AMissingOrForeignFileHidesEverySlotAndStillCentres) {
    for (char const* config : {"xsell/none.xml", "xsell/broken.xml"}) {
        SCOPED_TRACE(config);
        Build(std::string("config = '") + config + "'");
        for (int n = 1; n <= 8; ++n) {
            EXPECT_FALSE(Visible("descrip" + std::to_string(n)));
            EXPECT_FALSE(Visible("xsellbutton" + std::to_string(n)));
        }
        EXPECT_TRUE(Visible("gamesite"));
        EXPECT_EQ(Text("descrip1"), "");
        EXPECT_EQ(Position("sitelogo").x, 700 - 30);
    }
}

TEST_F(XSellTest, ButtonsAndLogosMoveToCentreOnTheirAuthoredPositions) {
    struct Case {
        char const* options;
        bool autoExpand;
        int x, y;
        TPoint button, logo;
    } const cases[] = {
        // At the origin both ways give the authored centre.
        {"autoexpand = false", false, 0, 0, {80, 40}, {670, 24}},
        {"autoexpand = true", true, 0, 0, {80, 40}, {670, 24}},
        // Away from it, auto-expansion works in the parent's coordinates;
        // without it the screen position becomes the new position.
        {"autoexpand = true", true, 10, 5, {80, 40}, {670, 24}},
        {"autoexpand = false", false, 10, 5, {90, 45}, {680, 29}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " at " + std::to_string(c.x));
        Build(c.options, c.x, c.y);
        EXPECT_EQ(Position("xsellbutton1").x, c.button.x);
        EXPECT_EQ(Position("xsellbutton1").y, c.button.y);
        // 61 x 33: halves rounded toward zero.
        EXPECT_EQ(Position("sitelogo").x, c.logo.x);
        EXPECT_EQ(Position("sitelogo").y, c.logo.y);
        // Hidden buttons are centred too, but for the eighth; sizes stay.
        EXPECT_EQ(Position("xsellbutton7").y, c.button.y + 6 * 60);
        EXPECT_EQ(Position("xsellbutton8").y, 470);
        EXPECT_EQ(Window("xsellbutton1")->GetWindowWidth(), 40);
        EXPECT_EQ(Position("gamesite").x, 450 - 50 + (c.autoExpand ? 0 : c.x));
    }
    // A second set-up moves them again by half their size.
    Build("autoexpand = true");
    ASSERT_EQ(script->DoLuaString(str("SetupXSell()")), 0);
    EXPECT_EQ(Position("xsellbutton1").x, 60);
    EXPECT_EQ(Position("xsellbutton1").y, 30);
}

TEST_F(XSellTest, LinksReachTheOpenerOnlyWhenTheyAreWebPages) {
    Build("autoexpand = true");
    // Refused: a script link, an empty link, out of range, hidden slots.
    Press("xsellbutton2");
    Press("xsellbutton3");
    ASSERT_EQ(script->DoLuaString(str("LaunchGameLink(4); LaunchGameLink(8); LaunchGameLink(-1)")), 0);
    Press("xsellbutton1");
    EXPECT_EQ(Opened(1), "1|https://example.com/one?a=1&b=2\n");
    Press("gamesite");
    EXPECT_EQ(Opened(2), "1|https://example.com/one?a=1&b=2\n1|http://example.com/site\n");

    // The eight-game file: a mail address is no web page; no site link.
    Build("config = 'xsell/eight.xml'");
    ASSERT_EQ(script->DoLuaString(str("LaunchGameLink(5); LaunchGameLink(0); LaunchGameLink(7)")), 0);
    EXPECT_EQ(Opened(3), "1|https://example.com/one?a=1&b=2\n1|http://example.com/site\n1|http://example.com/7\n");

    struct Case { char const* link; bool opens; } const cases[] = {
        {"http://a", true}, {"HTTPS://a.example/x y", true}, {"http://", false}, {"", false},
        {"file:///etc/passwd", false}, {"-http://a", false}, {"mailto:a@b", false}, {"ftp://a", false},
    };
    for (auto const& c : cases) EXPECT_EQ(TXSellWindow::IsOpenableLink(str(c.link)), c.opens) << c.link;
}

TEST_F(XSellTest, TheGlobalsLeaveWithTheirWindow) {
    Build("autoexpand = true");
    manager->PopModal(str("promo"));
    Frames(2);
    // The window is gone: its globals are gone with it.
    ASSERT_EQ(script->DoLuaString(str("gSetup = type(SetupXSell); gLaunch = type(LaunchGameLink)")), 0);
    EXPECT_EQ(script->GetGlobalString(str("gSetup")), str("nil"));
    EXPECT_EQ(script->GetGlobalString(str("gLaunch")), str("nil"));
}

TEST_F(XSellTest, TheMarkupTable) {
    struct Case { char const* description; char const* link; char const* colour; char const* expected; } const cases[] = {
        {"a", "", "zzzzzz", "a"},
        {"\\<", "", "", "\\\\\\<"},
        {"d", "l", "ABCdef", "d <u><font color=\"ABCdef\"><a id='xsellbutton4'>l</a></font></u>"},
        {"d", "l", "", "d <u><font color=\"003cff\"><a id='xsellbutton4'>l</a></font></u>"},
        {"d", "l", "1234567", "d <u><font color=\"003cff\"><a id='xsellbutton4'>l</a></font></u>"},
        {"d", "</a>", "12 456", "d <u><font color=\"003cff\"><a id='xsellbutton4'>\\</a></a></font></u>"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(std::string(TXSellWindow::DescriptionMarkup(4, str(c.description), str(c.link), str(c.colour)).c_str()),
                  c.expected)
            << c.description << " " << c.colour;
}

// The facade's start registers the window type with the window script.
class TFacadeSeams : public TWindowSeams, public TWindowScriptSeams, public TGameStateSeams {};

std::function<void(TPlatform*)> gBody;
void Body(TPlatform* platform, char const*) {
    gBody(platform);
}

TEST(XSellFacade, StartRegistersTheWindowType) {
    platformtest::TempFolders folders;
    TFacadeSeams seams;
    TEngineSeams::Install(&seams);
    bool ran = false;
    gBody = [&](TPlatform* platform) {
        TWindowManager* manager = platform->GetWindowManager();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetWindowTypes().FindWindowType(str("XSellWindow")), TXSellWindow::ClassId());
        TScript* s = manager->GetScript()->GetScript();
        ASSERT_EQ(s->DoLuaString(str("gType = type(XSellWindow)")), 0);
        EXPECT_EQ(s->GetGlobalString(str("gType")), str("function"));
        ran = true;
    };
    platformtest::FakeEventSource::Log log;
    char arg0[] = "emberwick";
    char* argv[] = {arg0, nullptr};
    NimbrelExecWith(1, argv, &Body, false, std::make_unique<platformtest::FakeEventSource>(&log));
    TEngineSeams::Install(nullptr);
    TGameState::Reopen();
    EXPECT_TRUE(ran);
}

} // namespace
