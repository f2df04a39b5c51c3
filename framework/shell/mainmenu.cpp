/*
 * Implements the two menu screens, whose only logic is what their scripts call through bindings
 * registered in the constructors. TMainMenu fills its "welcome" text with the current player's
 * name on request. Options reads its two toggle labels and the stored volumes in PostChildrenInit,
 * moves the sliders to those volumes, and counts the slider messages this causes in m_ignore.
 * OnMessage skips that many messages, then sends every later slider move straight to the audio
 * manager's group volume. SaveVolumes writes the sliders back to the settings only when the script
 * asks.
 */
#include "framework/shell/mainmenu.h"

#include "framework/audio/audiomanager.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/screens/screenutils.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/slider.h"
#include "nblib/script/message.h"
#include "nblib/script/script.h"
#include "nblib/window/text.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

// Declares the description keys each screen accepts, for the description checks.
static nbDescriptionSchemaRegistrar const s_menuKeys({
    "MainMenu", "GameWindow", "The main menu; its script calls SetWelcomeName to greet the player in \"welcome\".", {}});
static nbDescriptionSchemaRegistrar const s_optionsKeys({
    "OptionsWindow",
    "GameWindow",
    "The options screen: the sliders \"sfxlevelslider\" and \"musiclevelslider\" and the \"fullscreentoggle\" button.",
    {{"fullscreen", TKeyKind::String, false, "string-table id of the toggle's label while in a window"},
     {"window", TKeyKind::String, false, "string-table id of the toggle's label while full screen"},
     {"optionsmusic", TKeyKind::String, false, "music played unless that sound is already loaded"}}});

constexpr char const* kSfxSlider = "sfxlevelslider";
constexpr char const* kMusicSlider = "musiclevelslider";

// The descendant of that name when it is a W.
template <class W>
W* FindChild(TWindow* root, char const* name)
{
    TWindow* found = root->GetChildWindow(str(name), -1);
    // Null both when no such child exists and when it has another class, so callers test only for
    // null.
    return found && found->IsKindOf(W::ClassId()) ? static_cast<W*>(found) : nullptr;
}

// The text of a string-table id; empty for none.
str Label(str const& id) { return id.length() ? nbStringTableText(id) : str(); }

}  // namespace

// ---- TMainMenu ----

TWindow* TMainMenuDynamicCreate() { return new TMainMenu(); }

intptr_t TMainMenu::ClassId()
{
    // Registered once, on the first call; every later call returns the same id.
    static intptr_t const id = nbRegisterWindowClass("TMainMenu", &TMainMenuDynamicCreate);
    return id;
}

TMainMenu::TMainMenu()
{
    // Without a window script nothing is registered, and the script cannot call SetWelcomeName.
    if (TScript* script = nbWindowScript())
        m_bindings.Register(script->GetState(), "SetWelcomeName", this, &TMainMenu::SetWelcomeName);
}

TMainMenu::~TMainMenu() = default;

void TMainMenu::SetWelcomeName()
{
    TText* welcome = FindChild<TText>(this, "welcome");
    if (!welcome)
        return;
    // With no settings the greeting still shows, with an empty name.
    str const name = Settings::m_instance ? Settings::m_instance->GetCurrentUserName() : str();
    // The name is shown as typed, never read as markup.
    welcome->SetText(nbStringTableText(str("welcome"), nbPlainText(name)));
}

// ---- Options ----

TWindow* OptionsDynamicCreate() { return new Options(); }

intptr_t Options::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("Options", &OptionsDynamicCreate);
    return id;
}

Options::Options()
{
    if (TScript* script = nbWindowScript()) {
        lua_State* L = script->GetState();
        m_bindings.Register(L, "SaveVolumes", this, &Options::SaveVolumes);
        m_bindings.Register(L, "SetFullScreenToggleText", this, &Options::SetFullScreenToggleText);
    }
}

Options::~Options() = default;

int Options::StoredLevel(float value)
{
    // Example: 0.3f reads as 0.29999998; times 1000 gives 299.99998, and the lift makes it
    // 300.00098, which stores 300.
    return LuaBind::ToInt(static_cast<double>(value) * 1000.0 + 0.001);
}

void Options::PostChildrenInit(TWindowStyle& style)
{
    GameWindow::PostChildrenInit(style);
    // Both labels are looked up once, here; an absent key leaves the label empty.
    m_fullScreenLabel = Label(style.GetString(str("fullscreen"), str()));
    m_windowLabel = Label(style.GetString(str("window"), str()));

    // A missing toggle is logged, a child of another class is silently left out; either way
    // m_toggle stays null and no label is set.
    TWindow* toggle = GetChildWindow(str("fullscreentoggle"), -1);
    if (!toggle)
        LogError("fullscreentoggle", str(__FILE__), __LINE__, false);
    else if (toggle->IsKindOf(QFButton::ClassId()))
        m_toggle = static_cast<QFButton*>(toggle);

    // Each SetValue posts one slider message; exactly those are ignored,
    // so that with a slider missing the player's first change still counts.
    m_ignore = 0;
    // Without settings, or without a stored value, each slider starts at 750 thousandths, that is
    // 0.75.
    Settings* settings = Settings::m_instance;
    struct {
        char const* slider;
        char const* pref;
    } const levels[] = {{kSfxSlider, "soundlevel"}, {kMusicSlider, "musiclevel"}};
    for (auto const& level : levels) {
        if (Slider* slider = FindChild<Slider>(this, level.slider)) {
            int const stored = settings ? settings->GetGlobalInt(str(level.pref), 750) : 750;
            // Counted only for a slider that exists: with one slider missing, m_ignore ends at 1,
            // so the first real move of the other is not swallowed.
            ++m_ignore;
            slider->SetValue(static_cast<float>(stored) / 1000.0f);
        }
    }

    str const music = style.GetString(str("optionsmusic"), str());
    // Per the "optionsmusic" key, the music starts only when the audio manager reports status 0
    // for that sound.
    if (music.length() && AudioManager::m_instance && AudioManager::m_instance->GetStatus(music) == 0)
        LoadAndPlayMusic(music);
    if (m_toggle)
        SetFullScreenToggleText();
}

void Options::SetFullScreenToggleText()
{
    if (!m_toggle)
        return;
    bool const fullScreen = Settings::m_instance && Settings::m_instance->IsFullScreen();
    m_toggle->SetText(fullScreen ? m_windowLabel : m_fullScreenLabel);
}

bool Options::CreateTextures()
{
    // Each texture rebuild also relabels the toggle, so its text follows the current mode.
    SetFullScreenToggleText();
    return true;
}

bool Options::OnMessage(TMessage* message)
{
    if (!message || message->mType != TMessage::kSliderValChanged)
        return false;
    // Consumes one of the counted set-up messages; returning false leaves it unhandled here.
    if (m_ignore > 0) {
        --m_ignore;
        return false;
    }
    // 1000 is the effects group and 1001 the music group, as in the splash screen's "soundgroups"
    // key; any other slider's message is not handled here.
    int group = 0;
    if (message->mName == str(kSfxSlider))
        group = 1000;
    else if (message->mName == str(kMusicSlider))
        group = 1001;
    else
        return false;
    // The slider is looked up again by the message's name to read its current value.
    Slider* slider = FindChild<Slider>(this, message->mName.c_str());
    if (slider && AudioManager::m_instance)
        AudioManager::m_instance->SetGroupVolume(group, slider->GetValue());
    return true;
}

// With no settings nothing is stored; a missing slider just skips its own level.
void Options::SaveVolumes()
{
    Settings* settings = Settings::m_instance;
    if (!settings)
        return;
    if (Slider* slider = FindChild<Slider>(this, kSfxSlider))
        settings->SetGlobalInt(str("soundlevel"), StoredLevel(slider->GetValue()));
    if (Slider* slider = FindChild<Slider>(this, kMusicSlider))
        settings->SetGlobalInt(str("musiclevel"), StoredLevel(slider->GetValue()));
}
