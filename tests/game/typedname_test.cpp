// A new player types a name with accented letters and an emoji into the
// profile screen's name field, through the real program over the staged
// assets: the field keeps the characters as typed (UTF-8), shows them, and
// the profile is made and stored under exactly that name. The frame is kept
// in the build folder (e2e-profiles/typed-name.png).
#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/settings.h"
#include "nblib/window/textedit.h"
#include "tests/game/profiles_fixture.h"

namespace {

namespace fs = std::filesystem;

class TypedName : public gametest::StagedDemoTest {
protected:
    static bool OnProfileScreen() { return ProfileScreen() != nullptr; }
};

// The characters of a UTF-8 text, one string each.
std::vector<std::string> Characters(std::string const& text)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char const c = static_cast<unsigned char>(text[i]);
        size_t const n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string WithoutCursor(std::string text)
{
    std::string const tag = "<cursor>";
    for (size_t at; (at = text.find(tag)) != std::string::npos;)
        text.erase(at, tag.size());
    return text;
}

TEST_F(TypedName, AccentsAndEmojiAreKeptShownAndStored)
{
    // é and ü as two-byte characters, the grinning face as a four-byte one.
    std::string const name = "Chlo\xc3\xa9 Br\xc3\xbc \xf0\x9f\x98\x80";
    harness->Run([&](GameHarness& game) {
        for (int i = 0; i < 1500 && !OnProfileScreen(); ++i)
            ASSERT_TRUE(game.Step(1));
        ASSERT_TRUE(OnProfileScreen());
        game.Step(40);
        TWindow* field = Window("newname");
        ASSERT_TRUE(field && field->IsKindOf(TTextEdit::ClassId()));
        TRect r;
        field->GetWindowRect(&r);
        game.ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        game.Step(3);
        // One key at a time, as a keyboard types them.
        for (std::string const& ch : Characters(name)) {
            game.Type(ch.c_str());
            game.Step(1);
        }
        game.MoveTo(400, 590);
        game.Step(20);
        EXPECT_TRUE(game.GrabFrame(shots / "typed-name.png"));

        auto* edit = static_cast<TTextEdit*>(field);
        EXPECT_EQ(std::string(edit->GetText().c_str()), name) << "the field keeps what was typed";
        EXPECT_EQ(WithoutCursor(edit->GetDisplayedText().c_str()), name) << "and shows it";

        TWindow* create = Window("create");
        ASSERT_TRUE(create && create->IsVisible());
        create->GetWindowRect(&r);
        game.MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        game.Step(2);
        game.ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        for (int i = 0; i < 100 && OnProfileScreen(); ++i)
            game.Step(1);
        ASSERT_EQ(Settings::m_instance->GetNumUsers(), 1u);
        EXPECT_EQ(std::string(Settings::m_instance->GetCurrentUserName().c_str()), name);
        EXPECT_EQ(std::string(Settings::m_instance->GetUserName(0).c_str()), name);
    });
}

} // namespace
