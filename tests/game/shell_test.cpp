// The shell screens in the running game, built by scripts from the game's
// window types: the options screen's sliders, stored volumes and toggle
// label, the main menu's greeting, the profile list and its scrolling, and
// the high-score rows merged from the defaults and the score store.
#include <string>
#include <vector>

#include "framework/audio/audiomanager.h"
#include "framework/audio/volumegroup.h"
#include "framework/core/frameworkutils.h"
#include "framework/shell/mainmenu.h"
#include "framework/shell/selectplayer.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/slider.h"
#include "framework/widgets/textobject.h"
#include "framework/shell/highscore.h"
#include "nblib/render/textgraphic.h"
#include "nblib/render/textsprite.h"
#include "nblib/script/message.h"
#include "nblib/window/text.h"
#include "tests/game/game_fixture.h"

namespace {

using gametest::GameTest;

// Widgets for the screens: a button with a label, a slider, a text.
char const* const kShellMainLoop = R"(
kFont = { "fonts/sans.mvec", 16, { 1, 1, 1, 1 } }
function ShellButton( name, x, y )
  return Button{ name = name, x = x, y = y, buttongraphics = { "images/b.png" }, font = kFont, text = "#" }
end
function ShellSlider( name, y, w )
  return Slider{ name = name, x = 10, y = y, w = w or 300, h = 20, xoffset = gInset or 0,
    graphics = { "images/k.png", "images/k.png", "images/k.png" } }
end
function ShowOptions( music, sfx )
  PushModal( "options" )
  local t = { name = "optionsscreen", x = 0, y = 0, w = 800, h = 600, fullscreen = "fullscreen", window = "window",
    ShellButton( "fullscreentoggle", 10, 10 ) }
  if sfx ~= false then table.insert( t, ShellSlider( "sfxlevelslider", 100, sfx ) ) end
  if music ~= false then table.insert( t, ShellSlider( "musiclevelslider", 150, music ) ) end
  MakeDialog{ OptionsWindow( t ) }
end
function MenuBody()
  MakeDialog{ MainMenu{ name = "menuscreen", x = 0, y = 0, w = 800, h = 600,
    Text{ name = "welcome", x = 0, y = 0, w = 700, h = 40, font = kFont, label = "#" } } }
end
function ShowMenu()
  PushModal( "menu" )
  MenuBody()
end
function ShowProfiles()
  PushModal( "profiles" )
  local t = { name = "profilescreen", x = 0, y = 0, w = 800, h = 600,
    ShellButton( "select", 600, 10 ), ShellButton( "delete", 600, 60 ), ShellSlider( "slider", 500 ) }
  for i = 0, 4 do table.insert( t, ShellButton( "button" .. i, 10, 10 + 50 * i ) ) end
  MakeDialog{ SelectPlayerWindow( t ) }
end
function ShowScores( defaults, count )
  PushModal( "scores" )
  local t = { name = "scorescreen", x = 0, y = 0, w = 800, h = 600, defaultvalues = defaults, namecount = count }
  for i = 0, 5 do
    table.insert( t, Text{ name = "textname" .. i, x = 10, y = 40 * i, w = 500, h = 30, font = kFont, label = "#-" } )
    table.insert( t, Text{ name = "textscore" .. i, x = 600, y = 40 * i, w = 190, h = 30, font = kFont, label = "#-" } )
  end
  MakeDialog{ HighscoreWindow( t ) }
end
kMaxProfileButtons = 5
return function()
  while true do WaitForMessage() end
end
)";

// Fixture for the shell screens. Before each run it writes the string table, the font, two grey
// images and a main loop that only defines the screen-building functions and then waits, so each
// test opens its screens itself through Lua.
class ShellScreens : public GameTest {
protected:
    ShellScreens()
    {
        // The string table holds the title, a greeting whose %1% the menu fills with the current
        // user's name, and the two labels the options screen reads through its fullscreen and
        // window fields.
        WriteAsset("strings.xml",
                   "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
                   "<Row><Cell><Data ss:Type=\"String\">windowtitle</Data></Cell>"
                   "<Cell><Data ss:Type=\"String\">Emberwick Test</Data></Cell></Row>"
                   "<Row><Cell><Data ss:Type=\"String\">welcome</Data></Cell>"
                   "<Cell><Data ss:Type=\"String\">Hello %1%, welcome!</Data></Cell></Row>"
                   "<Row><Cell><Data ss:Type=\"String\">fullscreen</Data></Cell>"
                   "<Cell><Data ss:Type=\"String\">Full screen</Data></Cell></Row>"
                   "<Row><Cell><Data ss:Type=\"String\">window</Data></Cell>"
                   "<Cell><Data ss:Type=\"String\">In a window</Data></Cell></Row>"
                   "</Table></Worksheet></Workbook>");
        // The font that kFont names for every button and text in the script.
        CopyStaged("fonts/sans.mvec");
        unsigned char const grey[4] = {128, 128, 128, 255};
        // Button graphic; the slider's three graphics all use images/k.png below.
        WriteImage("images/b.png", 40, 40, grey);
        WriteImage("images/k.png", 10, 20, grey);
        WriteMainLoop(kShellMainLoop);
    }
    // Looks only among the children of the top modal window. It returns null when there is no
    // modal, no such child, or a child of another kind, and it casts only after IsKindOf has
    // passed.
    template <class W>
    static W* Find(char const* name)
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        TWindow* w = top ? top->GetChildWindow(str(name), -1) : nullptr;
        return w && w->IsKindOf(W::ClassId()) ? static_cast<W*>(w) : nullptr;
    }
    // The tests pair group 1000 with the effects slider and group 1001 with the music slider.
    static float GroupLevel(int id) { return AudioManager::m_instance->FindGroup(id)->GetLevel(); }
    // A missing setting reads as -1, so an expected -1 means nothing was ever stored under that
    // name.
    static int Pref(char const* name) { return Settings::m_instance->GetGlobalInt(str(name), -1); }
    // What a button shows.
    static std::string Label(char const* name)
    {
        QFButton* button = Find<QFButton>(name);
        if (!button)
            return "<none>";
        auto const& label = button->m_labels[QFButton::kLabelNormal];
        return label && label->m_textSprite ? label->m_textSprite->GetText().c_str() : button->GetLabel().c_str();
    }
    static std::string Text(char const* name)
    {
        TText* text = Find<TText>(name);
        return text ? text->GetText().c_str() : "<none>";
    }
};

TEST_F(ShellScreens, OptionsShowTheStoredVolumesAndChangeNothingOnTheirOwn)
{
    harness->Run([](GameHarness& game) {
        // Set before the screen is built, so it is read when the screen starts: 500 thousandths
        // should show as 0.5.
        Settings::m_instance->SetGlobalInt(str("soundlevel"), 500);
        float const sfx = GroupLevel(1000), music = GroupLevel(1001);
        Lua("ShowOptions()");
        game.Settle();
        game.Settle();
        Slider* effects = Find<Slider>("sfxlevelslider");
        Slider* musicSlider = Find<Slider>("musiclevelslider");
        ASSERT_TRUE(effects && musicSlider);
        EXPECT_FLOAT_EQ(effects->GetValue(), 0.5f);
        // No music level is stored (musiclevel still reads -1 below), so 0.75 is the level the
        // screen starts the music slider at.
        EXPECT_FLOAT_EQ(musicSlider->GetValue(), 0.75f);
        // The set-up's own two messages were ignored.
        EXPECT_EQ(Find<Options>("optionsscreen")->GetMessagesToIgnore(), 0);
        // Opening the screen must not move either group: both levels still equal the ones read
        // before ShowOptions.
        EXPECT_FLOAT_EQ(GroupLevel(1000), sfx);
        EXPECT_FLOAT_EQ(GroupLevel(1001), music);
        EXPECT_EQ(Pref("musiclevel"), -1);
    });
}

// Values that a float rail round trip reads a hair low are stored as set,
// on rails of several lengths (with a 3-pixel inset, lengths 52, 103 and
// 210 read 0.3 as 0.29999998).
TEST_F(ShellScreens, OptionsApplySlidersLiveAndStoreThousandths)
{
    harness->Run([](GameHarness& game) {
        // Shifts each slider's rail by 3 pixels through ShellSlider's xoffset.
        Lua("gInset = 3");
        // 300 is also the length ShellSlider uses when none is given.
        for (int length : {52, 103, 210, 300}) {
            SCOPED_TRACE(length);
            // Builds, for example, "ShowOptions( 52, 52 )": both sliders get the same rail length.
            Lua(("ShowOptions( " + std::to_string(length) + ", " + std::to_string(length) + " )").c_str());
            game.Settle();
            game.Settle();
            Slider* music = Find<Slider>("musiclevelslider");
            Slider* effects = Find<Slider>("sfxlevelslider");
            ASSERT_TRUE(music && effects);
            // The group levels follow the sliders after a Settle alone, before anything is saved.
            music->SetValue(0.3f);
            effects->SetValue(0.7567f);
            game.Settle();
            EXPECT_NEAR(GroupLevel(1001), 0.3f, 1e-6);
            EXPECT_NEAR(GroupLevel(1000), 0.7567f, 1e-6);
            Lua("SaveVolumes()");
            EXPECT_EQ(Pref("musiclevel"), 300);
            // 0.7567 becomes 756, not 757: the thousandths are cut, not rounded, while 0.3 must
            // still come out as 300.
            EXPECT_EQ(Pref("soundlevel"), 756);
            // Popped on each pass, so every length builds a fresh screen.
            Lua("PopModal( 'options' )");
            game.Settle();
        }
    });
}

TEST_F(ShellScreens, OneSliderMissingStillHearsTheFirstChange)
{
    harness->Run([](GameHarness& game) {
        // The false music argument skips the music slider, leaving only the effects slider.
        Lua("ShowOptions( false )");
        game.Settle();
        game.Settle();
        Slider* effects = Find<Slider>("sfxlevelslider");
        ASSERT_NE(effects, nullptr);
        // The first move of the remaining slider must reach group 1000 even though the screen has
        // no music slider.
        effects->SetValue(0.2f);
        game.Settle();
        EXPECT_NEAR(GroupLevel(1000), 0.2f, 1e-6);
    });
}

TEST_F(ShellScreens, TheToggleNamesTheOtherModeAndSaveVolumesOutlivesNoScreen)
{
    harness->Run([](GameHarness& game) {
        Lua("ShowOptions()");
        game.Settle();
        // Read after the screen is open, so the label checks below hold whichever mode the run
        // starts in.
        bool const full = Settings::m_instance->IsFullScreen();
        ASSERT_NE(Find<Options>("optionsscreen"), nullptr);
        EXPECT_EQ(Find<Options>("optionsscreen")->GetFullScreenLabel(), str("Full screen"));
        EXPECT_EQ(Find<Options>("optionsscreen")->GetWindowLabel(), str("In a window"));
        // The toggle names the mode it would switch to: in full screen it reads "In a window".
        EXPECT_EQ(Label("fullscreentoggle"), full ? "In a window" : "Full screen");
        Lua("ToggleFullScreen()");
        game.Settle();
        ASSERT_NE(Settings::m_instance->IsFullScreen(), full);
        // Relabelled by an explicit call; the label is checked straight after, with no Settle
        // between.
        Lua("SetFullScreenToggleText()");
        EXPECT_EQ(Label("fullscreentoggle"), full ? "Full screen" : "In a window");
        EXPECT_TRUE(Find<Options>("optionsscreen")->CreateTextures());
        // Switched back so the run ends in the mode it started in.
        Lua("ToggleFullScreen()");
        game.Settle();

        // A copy of SaveVolumes kept past its screen does nothing.
        Lua("gSave = SaveVolumes");
        // Moved to 0.1 so a save that still worked would store 100 in place of -1.
        Find<Slider>("musiclevelslider")->SetValue(0.1f);
        game.Settle();
        Lua("PopModal( 'options' )");
        game.Settle();
        game.Settle();
        // Popping the screen removes the SaveVolumes global, yet gSave still holds the function.
        Lua("gGone = (SaveVolumes == nil) and 1 or 0");
        EXPECT_EQ(Number("gGone"), 1);
        Lua("gSave()");
        EXPECT_EQ(Pref("musiclevel"), -1);
    });
}

TEST_F(ShellScreens, TheWelcomeShowsTheNameAsTypedAndSurvivesASwap)
{
    WriteAsset("scripts/menu2.lua", "MenuBody()\n");
    harness->Run([](GameHarness& game) {
        Lua("ShowMenu()");
        game.Settle();
        Lua("SetWelcomeName()");
        // No user exists yet, so %1% is filled with nothing.
        EXPECT_EQ(Text("welcome"), "Hello , welcome!");
        // Markup signs, a backslash and a placeholder of its own: the %2% must be shown as typed,
        // not filled.
        std::string const name = "a<b>\\c %2%";
        Settings::m_instance->CreateNewUser(str(name.c_str()));
        Lua("SetWelcomeName()");
        std::string const shown = Text("welcome");
        EXPECT_EQ(shown, std::string("Hello ") + nbPlainText(str(name.c_str())).c_str() + ", welcome!");
        // Decoded as the text draws it, the name comes back as typed.
        std::string decoded;
        // Walks the shown text one decoded character at a time; a byte count that is not positive
        // still advances by one, so the loop always ends.
        for (int i = 0; i < static_cast<int>(shown.size());) {
            int bytes = 1;
            bool escaped = false;
            unsigned long const c = nbTextDecodeChar(shown.c_str() + i, static_cast<int>(shown.size()) - i, &bytes, &escaped);
            // Kept as a single char: each character of this ASCII name decodes back to one byte.
            decoded += static_cast<char>(c);
            i += bytes > 0 ? bytes : 1;
        }
        EXPECT_EQ(decoded, "Hello " + name + ", welcome!");

        // A menu swapped for a new one: the old one goes late and leaves
        // the new one's SetWelcomeName in place.
        Lua("SwapToModal( 'scripts/menu2.lua' )");
        game.Settle();
        game.Settle();
        Lua("SetWelcomeName()");
        // The greeting after the swap matches the one before it.
        EXPECT_EQ(Text("welcome"), shown);
    });
}

class ProfileScreen : public ShellScreens {
protected:
    // Makes users Player0 up to Player(count-1); a negative current leaves no user selected.
    static void Users(int count, int current)
    {
        Settings* settings = Settings::m_instance;
        for (int i = 0; i < count; ++i)
            settings->CreateNewUser(str(("Player" + std::to_string(i)).c_str()));
        if (current >= 0)
            settings->SetCurrentUser(static_cast<unsigned int>(current));
    }
    static TSelectPlayer* Screen() { return Find<TSelectPlayer>("profilescreen"); }
    // A child counts only when it exists and is visible; hidden profile buttons read as not shown.
    static bool Shown(char const* name)
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        TWindow* w = top->GetChildWindow(str(name), -1);
        return w && w->IsVisible();
    }
    static bool On(int i) { return Find<QFButton>(("button" + std::to_string(i)).c_str())->IsOn(); }
    // The five profile buttons' labels in order, "-" for each hidden button.
    static std::vector<std::string> Labels()
    {
        std::vector<std::string> labels;
        for (int i = 0; i < 5; ++i) {
            std::string const name = "button" + std::to_string(i);
            labels.push_back(Shown(name.c_str()) ? Label(name.c_str()) : "-");
        }
        return labels;
    }
};

TEST_F(ProfileScreen, SevenUsersOnFiveButtonsScrollBothWays)
{
    harness->Run([](GameHarness& game) {
        // Seven users on five buttons: the top entry can be 0, 1 or 2.
        Users(7, 0);
        Lua("ShowProfiles()");
        game.Settle();
        TSelectPlayer* screen = Screen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetButtonCount(), 5u);
        Slider* slider = Find<Slider>("slider");
        struct {
            float value;
            unsigned int top;
        } const drags[] = {{0.3f, 0}, {0.34f, 1}, {0.66f, 1}, {0.7f, 2}, {0.0f, 0}, {1.0f, 2}};
        for (auto const& d : drags) {
            SCOPED_TRACE(d.value);
            slider->SetValue(d.value);
            game.Settle();
            EXPECT_EQ(screen->GetTopEntry(), d.top);
            EXPECT_EQ(Labels()[0], "Player" + std::to_string(d.top));
        }
        // And from the top entry to the slider: 2, 1, 0 give 1, 0.5, 0.
        for (float value : {0.5f, 0.0f}) {
            // Checked with no Settle: the slider follows the move at once.
            Lua("MoveTopPlayerUp()");
            EXPECT_NEAR(slider->GetValue(), value, 1e-5);
        }
        // Already at entry 0, a further move up stays at 0.
        Lua("MoveTopPlayerUp()");
        EXPECT_EQ(screen->GetTopEntry(), 0u);
        // Three moves down from 0 stop at entry 2, the last top with five buttons filled.
        Lua("MoveTopPlayerDown() MoveTopPlayerDown() MoveTopPlayerDown()");
        EXPECT_EQ(screen->GetTopEntry(), 2u);
        EXPECT_NEAR(slider->GetValue(), 1.0f, 1e-5);
        // The slider's 1.0 read back after a Settle keeps the top at 2.
        game.Settle();
        EXPECT_EQ(screen->GetTopEntry(), 2u);
        EXPECT_EQ(Labels(), (std::vector<std::string>{"Player2", "Player3", "Player4", "Player5", "Player6"}));
    });
}

TEST_F(ProfileScreen, TheCurrentUserIsShownAndOn)
{
    for (int current : {6, 3}) {
        SCOPED_TRACE(current);
        // A separate run for each current user, so users never pile up across passes.
        harness->Run([current](GameHarness& game) {
            Users(7, current);
            Lua("ShowProfiles()");
            game.Settle();
            // User 6 is past the first five, so the list scrolls to top 2 and user 6 sits on
            // button 4 (6 - 2); user 3 fits at top 0 on button 3.
            EXPECT_EQ(Screen()->GetTopEntry(), current == 6 ? 2u : 0u);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(On(i), i == (current == 6 ? 4 : 3)) << i;
            Lua("gSelected = GetCurrentSelectedUser() gName = GetSelectedPlayerName()");
            EXPECT_EQ(Number("gSelected"), current);
            EXPECT_EQ(String("gName"), "Player" + std::to_string(current));
        });
    }
}

TEST_F(ProfileScreen, FewOrNoUsersHideTheSpareButtons)
{
    harness->Run([](GameHarness& game) {
        Lua("ShowProfiles()");
        game.Settle();
        // With no users every profile button is hidden, and so are select and delete.
        EXPECT_EQ(Labels(), (std::vector<std::string>{"-", "-", "-", "-", "-"}));
        EXPECT_FALSE(Shown("select"));
        EXPECT_FALSE(Shown("delete"));
        Lua("gSelected = GetCurrentSelectedUser()");
        // -1 when no user is selected.
        EXPECT_EQ(Number("gSelected"), -1);
        Lua("PopModal( 'profiles' )");
        game.Settle();

        Users(3, 1);
        Lua("ShowProfiles()");
        game.Settle();
        EXPECT_EQ(Labels(), (std::vector<std::string>{"Player0", "Player1", "Player2", "-", "-"}));
        EXPECT_TRUE(Shown("select"));
        EXPECT_TRUE(Shown("delete"));
        // Three users fit on five buttons, so no slider value scrolls the list.
        for (float v : {0.9f, 0.5f, 1.0f}) {
            Find<Slider>("slider")->SetValue(v);
            game.Settle();
            EXPECT_EQ(Screen()->GetTopEntry(), 0u);
        }
    });
}

TEST_F(ProfileScreen, APressSelectsWithoutRelabellingAndOtherButtonsGoOn)
{
    harness->Run([](GameHarness& game) {
        // User 8 of ten puts the top at 4, with user 8 on button 4.
        Users(10, 8);
        Lua("ShowProfiles()");
        game.Settle();
        TSelectPlayer* screen = Screen();
        ASSERT_EQ(screen->GetTopEntry(), 4u);
        std::vector<std::string> const before = Labels();
        // Sent straight to the screen's OnMessage rather than through the game loop.
        TMessage press(TMessage::kButtonPress, str("button1"));
        EXPECT_TRUE(screen->OnMessage(&press));
        // Button 1 under top 4 selects user 5 (4 + 1).
        EXPECT_EQ(screen->GetCurrentSelectedUser(), 5);
        // Selecting relabels no button; the list is as it was before the press.
        EXPECT_EQ(Labels(), before);
        EXPECT_TRUE(On(4));
        for (char const* other : {"select", "delete", "nothing"}) {
            TMessage message(TMessage::kButtonPress, str(other));
            // The screen reports these messages as not handled and leaves the selection at 5.
            EXPECT_FALSE(screen->OnMessage(&message)) << other;
        }
        EXPECT_EQ(screen->GetCurrentSelectedUser(), 5);
    });
}

TEST_F(ProfileScreen, DeletingBelowTheTopShowsOnlyTheNamesLeft)
{
    harness->Run([](GameHarness& game) {
        Users(7, 6);
        Lua("ShowProfiles()");
        game.Settle();
        ASSERT_EQ(Screen()->GetTopEntry(), 2u);
        // Three users deleted while the top is still 2: only Player2 and Player3 remain from
        // there.
        Lua("DeleteUser( 6 ) DeleteUser( 5 ) DeleteUser( 4 ) SetPlayerChoices()");
        EXPECT_EQ(Labels(), (std::vector<std::string>{"Player2", "Player3", "-", "-", "-"}));
        // Resets the top to 0, so all four remaining names show and button 3, the last of them, is
        // on.
        Lua("SetSelectedPlayer() SetPlayerChoices()");
        EXPECT_EQ(Screen()->GetTopEntry(), 0u);
        EXPECT_EQ(Labels(), (std::vector<std::string>{"Player0", "Player1", "Player2", "Player3", "-"}));
        EXPECT_TRUE(On(3));
    });
}

class HighscoreScreen : public ShellScreens {
protected:
    // Scores are kept under the player name set just before each KeepScore call.
    static void Score(char const* name, int score)
    {
        TNbHiscores* store = Settings::m_instance->GetHiscores();
        store->SetProperty(TNbHiscores::kCurrentPlayer, str(name));
        store->KeepScore(score, false, "");
    }
};

TEST_F(HighscoreScreen, RowsMergeDefaultsWithStoredTimesShortestFirst)
{
    harness->Run([](GameHarness& game) {
        Settings::m_instance->SetGameMode(1, str("normal"));
        Score("Zero", 0);
        Score("Negative", -5000);
        Score("Quick", 59999);
        Score("Slow", 360000000);
        // A long name with quotes, backslashes, a line break, a long
        // bracket and markup.
        std::string const awkward = std::string("\"q\" \\b\\ ]] <i> line\nbreak ") + std::string(60, 'x');
        Score(awkward.c_str(), 3600000);
        // The defaults come as name and time pairs; 'NoTime' has no time and shows 00:00:00. A
        // namecount of 5 fills five rows and leaves the sixth at "-".
        Lua("ShowScores( { 'Default Ann', 120000, 'Default Bob', 7200000, 'NoTime' }, 5 )");
        game.Settle();
        std::vector<std::string> names, scores;
        for (int i = 0; i < 6; ++i) {
            names.push_back(Text(("textname" + std::to_string(i)).c_str()));
            scores.push_back(Text(("textscore" + std::to_string(i)).c_str()));
        }
        std::string const cut = awkward.substr(0, 63);
        EXPECT_EQ(names, (std::vector<std::string>{"NoTime", "Quick", "Default Ann", nbPlainText(str(cut.c_str())).c_str(),
                                                   "Default Bob", "-"}));
        // Times are in milliseconds with seconds cut down: 59999 shows 00:00:59 and 7200000 shows
        // 02:00:00. Zero, Negative and Slow get none of the five rows.
        EXPECT_EQ(scores, (std::vector<std::string>{"00:00:00", "00:00:59", "00:02:00", "01:00:00", "02:00:00", "-"}));
        Lua("gTime = NumberToStrTimeFormat( 360000 )");
        // The argument here is in seconds, at 3600 an hour, so 360000 is 100 hours: the hours
        // field is not held to two digits.
        EXPECT_EQ(String("gTime"), "100:00:00");
        Lua("PopModal( 'scores' )");
        game.Settle();
        game.Settle();
        // Popping the screen removes NumberToStrTimeFormat from the script.
        Lua("gGone = (NumberToStrTimeFormat == nil) and 1 or 0");
        EXPECT_EQ(Number("gGone"), 1);
    });
}

TEST_F(HighscoreScreen, MoreRowsThanEntriesLeaveTheRestAlone)
{
    harness->Run([](GameHarness& game) {
        // One default pair against four rows: only row 0 is filled, and 1000 milliseconds shows
        // 00:00:01.
        Lua("ShowScores( { 'Only', 1000 }, 4 )");
        game.Settle();
        EXPECT_EQ(Text("textname0"), "Only");
        EXPECT_EQ(Text("textscore0"), "00:00:01");
        EXPECT_EQ(Text("textname1"), "-");
        // Rows past the entries keep their "#-" label, shown as "-".
        EXPECT_EQ(Text("textscore3"), "-");
    });
}

}  // namespace
