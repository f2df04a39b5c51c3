// Text windows in a script-built screen: label rules, font defaults, flags,
// the zero-size window, links that press a button, rollover and scrolling.
#include <gtest/gtest.h>

#include "nblib/render/fontdata.h"
#include "nblib/render/minivecdraw.h"
#include "nblib/render/textgraphic.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/text.h"
#include "tests/support/topmodal.h"
#include "tests/render/textfonts.h"

#include "e2e_fixture.h"

using namespace e2e;

namespace {

// A button stand-in: counts the commands a link fires.
class StandInButton : public TWindow, public TModalButton {
public:
    // Never the default or the cancel button, so only a link reaches it.
    bool IsDefaultButton() const override { return false; }
    bool IsCancelButton() const override { return false; }
    bool DoCommand() override
    {
        // Each command a link fires adds one; the test reads the count.
        ++commands;
        return true;
    }
    void Press() override {}
    TModalButton* GetModalButton() override { return this; }
    int commands = 0;
};

class TextWindowTest : public ScriptWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up builds the window system and script these tests draw through.
        ScriptWindowTest::SetUp();
        // Without its window system (a failed set-up) there is nothing to add to.
        if (HasFatalFailure())
            return;
        // Both singletons are dropped so fonts are loaded afresh from this test's asset root.
        TNbMiniVecDraw::DeleteInstance();
        TFontData::DeleteInstance();
        // The font directory must exist before the box font is written into it.
        mkdir((mRoot + "/assets/fonts").c_str(), 0755);
        std::vector<unsigned char> box = textfonts::BoxFont();
        WriteAsset("fonts/box.mvec", std::string(box.begin(), box.end()));
    }
    void TearDown() override
    {
        // The font singletons go before the base tear-down removes the assets they were loaded
        // from.
        TNbMiniVecDraw::DeleteInstance();
        TFontData::DeleteInstance();
        ScriptWindowTest::TearDown();
    }

    // windows is spliced into the children of an 800 x 600 panel in a dialog on the modal 'title';
    // after runs once the dialog is made, before the script waits for messages.
    void Build(std::string const& windows, std::string const& after = std::string())
    {
        WriteAsset("scripts/mainloop.lua", "return function()\n"
                                           "  PushModal( 'title' )\n"
                                           "  MakeDialog{ Window{ name = 'panel', w = 800, h = 600,\n" +
                                               windows +
                                               "  } }\n" +
                                               after +
                                               "  WaitForMessage()\n"
                                               "end\n");
        Scan();
        ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
        // Two frames let the script build the dialog before the tests look for its windows.
        Frames(2);
        ASSERT_NE(manager->GetTopModalWindow(), nullptr);
    }
    TText* Text(char const* name)
    {
        // Searches the top modal's children by name; a missing window fails the test here and null
        // is returned.
        TText* text = testsupport::TopModalChild<TText>(manager, name);
        EXPECT_TRUE(text != nullptr) << name;
        return text;
    }
    void Mouse(int type, int x, int y)
    {
        TEvent e;
        // Only the type and point are set; everything else in the event stays at its default.
        e.type = static_cast<TEvent::EType>(type);
        e.point = TPoint{x, y};
        manager->HandleEvent(&e);
    }
};

TEST_F(TextWindowTest, LabelsFontsAndFlagsFromTheStyle)
{
    // With the string table on, a label starting with # is looked up: '#42' gives "42", while
    // '3.5' and 'll' are shown as written.
    manager->EnableStringTable(true);
    testing::internal::CaptureStderr();
    Build("Text{ name = 'hash', x = 10, y = 10, w = 200, h = 40, label = '#42' },\n"
          "Text{ name = 'number', x = 10, y = 60, w = 200, h = 40, label = '3.5' },\n"
          "Text{ name = 'plain', x = 10, y = 110, w = 200, h = 40, label = 'll' },\n"
          "Text{ name = 'sized', x = 10, y = 160, w = 200, h = 40, font = { 'fonts/box.mvec', 0, { 1, 0, 0, 1 } },"
          "  label = '#AB' },\n"
          "Text{ name = 'centred', x = 300, y = 10, w = 200, h = 100, defflags = 5, label = '#AB' },\n"
          "Text{ name = 'flagged', x = 300, y = 120, w = 200, h = 100, defflags = 5, flags = 2, label = '#AB' },\n"
          "Text{ name = 'empty', x = 300, y = 240, w = 0, h = 20, label = '#zero' },\n",
          "  before = GetLabel( 'hash' ); SetLabel( 'hash', 'new' ); after = GetLabel( 'hash' )\n");
    std::string const errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(Text("number")->GetText(), str("3.5"));
    // The window script reaches labels through TScriptLabelWindow.
    EXPECT_EQ(script->GetGlobalString(str("before")), str("42"));
    EXPECT_EQ(script->GetGlobalString(str("after")), str("new"));
    EXPECT_EQ(Text("hash")->GetText(), str("new"));

    TTextGraphic* plain = Text("plain")->GetGraphic();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetFont(), str("__DEFAULT"));
    EXPECT_EQ(plain->GetLineHeight(), 16u);
    EXPECT_EQ(Text("sized")->GetGraphic()->GetFont(), str("fonts/box.mvec"));
    EXPECT_EQ(Text("sized")->GetGraphic()->GetLineHeight(), 12u);
    EXPECT_EQ(Text("centred")->GetGraphic()->GetFlags(), 5u);
    // flags overrides defflags: 2, not 5.
    EXPECT_EQ(Text("flagged")->GetGraphic()->GetFlags(), 2u);

    // The zero-size window exists without a graphic.
    TText* empty = Text("empty");
    // A window of width 0 gets no graphic, ignores SetText and logs an error naming its label
    // without the #.
    EXPECT_EQ(empty->GetGraphic(), nullptr);
    empty->SetText(str("ignored"));
    EXPECT_EQ(empty->GetText(), str());
    EXPECT_NE(errors.find("ERROR: Attempting to create text window of size(0,0): named 'empty', label 'zero'"),
              std::string::npos)
        << errors;

    Draw();
    // Green default text, red box text.
    bool green = false;
    // The plain text uses the default colour, green; the sized text's font asks for red.
    for (TColor32 p : mGL->Pixels(10, 110, 60, 40))
        green |= p.Green() > 200 && p.Red() < 50;
    EXPECT_TRUE(green);
    EXPECT_GT(Pixel(10 + 4, 160 + 8).Red(), 200);
    // Centred in both directions: the box text sits about the middle.
    bool middle = false;
    // The centred window spans 300..500 by 10..110, so its text should reach the pixels near (400,
    // 60).
    for (TColor32 p : mGL->Pixels(390, 55, 20, 10))
        middle |= p.Green() > 200;
    EXPECT_TRUE(middle);
}

TEST_F(TextWindowTest, LabelsAreLiteralWithoutLookup)
{
    Build("Text{ name = 'hash', x = 10, y = 10, w = 200, h = 40, label = '#42' },\n");
    // Without the string table the # stays and no lookup happens.
    EXPECT_EQ(Text("hash")->GetText(), str("#42"));
}

TEST_F(TextWindowTest, LinksPressTheButtonOfTheirName)
{
    Build("Text{ name = 'links', x = 300, y = 300, w = 400, h = 40,"
          "  font = { 'fonts/box.mvec', 20, { 1, 1, 1, 1 } },"
          "  label = 'AB <a id=\"more\">more</a> <a id=\"other\">other</a> <a id=\"none\">none</a>' },\n");
    // Only "more" gets a button, so pressing "other" has nothing to command.
    auto* button = new StandInButton;
    button->SetName(str("more"));
    // Put straight into the top modal, which is where a link looks for the button of its name.
    manager->GetTopModalWindow()->AdoptChild(button, false);
    TText* links = Text("links");
    // "more" covers x 322..354 on the screen, "other" 360..400.
    testing::internal::CaptureStderr();
    Mouse(TEvent::kMouseDown, 335, 310);
    EXPECT_EQ(links->GetPressedLink(), str("more"));
    // Released over a different link: no command, and the pressed link is cleared.
    Mouse(TEvent::kMouseUp, 380, 310);
    EXPECT_EQ(button->commands, 0);
    EXPECT_EQ(links->GetPressedLink(), str());

    Mouse(TEvent::kMouseDown, 335, 310);
    // Pressed and released over the same link: the button named "more" runs its command once.
    Mouse(TEvent::kMouseUp, 340, 312);
    EXPECT_EQ(button->commands, 1);

    // A link without a button, and a press beside every link.
    Mouse(TEvent::kMouseDown, 380, 310);
    Mouse(TEvent::kMouseUp, 380, 310);
    std::string const errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("ERROR: Command window other not found"), std::string::npos) << errors;
    // 305 is over the plain text before the links, so nothing is pressed.
    Mouse(TEvent::kMouseDown, 305, 310);
    EXPECT_EQ(links->GetPressedLink(), str());
    EXPECT_EQ(button->commands, 1);

    // Rolling over a link highlights it and listens for the leave.
    Mouse(TEvent::kMouseMove, 335, 310);
    EXPECT_EQ(links->GetGraphic()->GetRolloverLink(), str("more"));
    auto const& listeners = manager->GetMouseListeners();
    // The text window registers for mouse events so it learns when the pointer leaves.
    EXPECT_NE(std::find(listeners.begin(), listeners.end(), links), listeners.end());
    EXPECT_TRUE(links->OnMouseLeave());
    EXPECT_EQ(links->GetGraphic()->GetRolloverLink(), str());
}

TEST_F(TextWindowTest, ScrollIsAFractionOfTheRange)
{
    Build("Text{ name = 'long', x = 10, y = 300, w = 200, h = 50, font = { 'fonts/box.mvec', 20 },"
          "  label = 'A<br>B<br>C<br>D<br>E' },\n");
    TText* text = Text("long");
    // Five lines of 20 in a window 50 high leave a scroll range of 3 lines.
    ASSERT_EQ(text->GetGraphic()->GetLineCount(), 5);
    ASSERT_EQ(text->GetGraphic()->GetMaxScroll(1, 0), 3);
    text->SetScroll(1, 0);
    // The expectations pin the graphic's scroll: a fraction of 1 gives 3.5, and a fraction of 0
    // gives 0 whatever the second argument.
    EXPECT_FLOAT_EQ(text->GetGraphic()->mScroll, 3.5f);
    text->SetScroll(0, 7);
    EXPECT_FLOAT_EQ(text->GetGraphic()->mScroll, 0.0f);
}

TEST_F(TextWindowTest, SettingTextLaysOutOnceAndInvalidatesOnlyOverText)
{
    Build("Text{ name = 'blank', x = 10, y = 10, w = 200, h = 40 },\n");
    TText* text = Text("blank");
    ASSERT_NE(text->GetGraphic(), nullptr);
    Draw();
    // Drawing leaves nothing to redraw, so any later dirt comes from SetText.
    ASSERT_FALSE(manager->IsDirty());
    unsigned long const layouts = text->GetGraphic()->GetLayoutCount();
    text->SetText(str("first"));
    // The window was blank, so putting text in marks nothing dirty.
    EXPECT_FALSE(manager->IsDirty()); // there was no text to take away
    text->SetText(str("first"));
    // Setting the same text again does not lay it out again: two calls, one layout.
    EXPECT_EQ(text->GetGraphic()->GetLayoutCount(), layouts + 1);
    text->SetText(str("second"));
    // Replacing text that is shown makes the manager redraw.
    EXPECT_TRUE(manager->IsDirty());
    EXPECT_EQ(text->GetText(), str("second"));
}

} // namespace
