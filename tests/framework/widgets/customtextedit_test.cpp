// The framework's text field, built by scripts as "TextEdit" and typed into
// through the window manager: the hint, case forcing, the window shown while
// the field holds text and the key sounds.
#include <gtest/gtest.h>

#include "framework/audio/audiomanager.h"
#include "framework/widgets/customtextedit.h"
#include "tests/window/widget_fixture.h"

using namespace widgets;

namespace {

class CustomTextEditTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        manager->AddWindowType(str("TextEdit"), CustomTextEdit::ClassId());
        PushLogged();
    }
    // A field named e at (10, 10), 200 x 24, with the extra keys given, and
    // an OK button; the field has the focus.
    CustomTextEdit* Field(std::string const& keys = "")
    {
        EXPECT_EQ(Lua("MakeDialog{ TextEdit{ name = 'e', x = 10, y = 10, w = 200, h = 24, length = 5,"
                      " font = { 'fonts/sans.mvec', 16, { 1, 1, 1, 1 } }" +
                      keys + " }, Button{ name = 'ok', x = 10, y = 60, w = 50, h = 20 } }"),
                  0);
        auto* field = Find<CustomTextEdit>("e");
        if (field)
            manager->SetFocusWindow(field);
        return field;
    }
    bool OkShown() { return Find<TWindow>("ok")->IsVisible(); }
    std::string Text(CustomTextEdit* field) { return field->GetText().c_str(); }
};

TEST_F(CustomTextEditTest, IsTheTextEditType)
{
    CustomTextEdit* field = Field();
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->GetTypeName(), "CustomTextEdit");
    for (intptr_t id : {CustomTextEdit::ClassId(), TTextEdit::ClassId(), TText::ClassId(), TWindow::ClassId()})
        EXPECT_TRUE(field->IsKindOf(id));
}

TEST_F(CustomTextEditTest, HintGoesAtTheFirstClickOrKey)
{
    CustomTextEdit* field = Field(", clearinitial = true, label = 'Name?'");
    EXPECT_EQ(Text(field), "Name?");
    Click(20, 20);
    EXPECT_EQ(Text(field), "");
    Char('a');
    Click(20, 20);  // the base's now: nothing is removed
    EXPECT_EQ(Text(field), "a");

    // Without a click the first key replaces the hint.
    Lua("PopModal('logged')");
    PushLogged();
    field = Field(", clearinitial = true, label = 'Name?'");
    Char('b');
    EXPECT_EQ(Text(field), "b");

    // Without "clearinitial" the text is the player's.
    PushLogged();
    field = Field(", label = 'ab'");
    Char('c');
    EXPECT_EQ(Text(field), "abc");
}

TEST_F(CustomTextEditTest, CaseForcingOfTypedLetters)
{
    struct Case {
        char const* keys;
        char const* typed;
        char const* got;
    } const cases[] = {
        {", forceupper = true", "a1.Z", "A1.Z"},
        {", forcelower = true", "Q2,q", "q2,q"},
        {", forceupper = true, forcelower = true", "aQ", "AQ"},
        {"", "aQ", "aQ"},
    };
    for (Case const& c : cases) {
        PushLogged();
        CustomTextEdit* field = Field(c.keys);
        ASSERT_NE(field, nullptr);
        for (char const* p = c.typed; *p; ++p)
            Char(*p);
        EXPECT_EQ(Text(field), c.got) << c.keys;
    }
}

TEST_F(CustomTextEditTest, WindowToEnableFollowsTypedCharactersAndBackspace)
{
    CustomTextEdit* field = Field(", enablewindow = 'ok'");
    Lua("EnableWindow('ok', false)");
    EXPECT_FALSE(OkShown());
    Char('x');
    EXPECT_TRUE(OkShown());
    Char('y');
    Char(8);
    EXPECT_TRUE(OkShown());  // one character left
    Char(8);
    EXPECT_FALSE(OkShown());
    EXPECT_EQ(Text(field), "");

    // A key refused by the length limit changes nothing and plays nothing.
    field->m_keySounds = {7};
    for (char c : std::string("abcdefghij"))
        Char(c);
    std::string const full = Text(field);
    ASSERT_LT(full.size(), 10u);  // the limit reached
    field->m_lastKeySound = ~size_t(0);
    Lua("EnableWindow('ok', false)");
    Char('z');
    EXPECT_EQ(Text(field), full);
    EXPECT_FALSE(OkShown());
    EXPECT_EQ(field->m_lastKeySound, ~size_t(0));
}

TEST_F(CustomTextEditTest, FieldInNoModalWindowFindsNothing)
{
    CustomTextEdit loose;
    loose.m_enableWindow = str("ok");
    loose.TestEnable(1);  // nothing to find, nothing done
    SUCCEED();
}

TEST_F(CustomTextEditTest, ThreeKeySoundsPickedAlike)
{
    new AudioManager();  // no sound list: every name gives id 0
    CustomTextEdit* field = Field(", length = 2, sounds = { 'a', 'b', 'c' }");
    ASSERT_EQ(field->m_keySounds.size(), 3u);
    field->m_keySounds = {11, 12, 13};
    field->m_random.Seed(1234);
    int counts[3] = {};
    for (int i = 0; i < 3000; ++i) {
        // Typing and rubbing out: every key is accepted.
        Char(i % 2 ? 8 : 'k');
        ASSERT_LT(field->m_lastKeySound, 3u);
        ++counts[field->m_lastKeySound];
    }
    for (int n : counts) {
        EXPECT_GT(n, 880);
        EXPECT_LT(n, 1120);
    }
    Singleton<AudioManager>::Destroy();
}

}  // namespace
