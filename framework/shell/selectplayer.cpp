/*
 * Implements the profile list as a window of m_buttonCount buttons onto the settings' players,
 * starting at m_top. PostChildrenInit reads the button count from the script, places the window so
 * the current player shows, and labels the buttons; the slider, the script's move calls and
 * SetSelectedPlayer later move m_top and relabel. TopForValue and ValueForTop map between m_top
 * and the slider's 0 to 1 value, cutting it into equal bands. A press on a profile button records
 * m_top plus its index as m_selected; making that the current player is the script's work.
 */
#include "framework/shell/selectplayer.h"

#include "framework/core/descriptionkeys.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/screens/screenutils.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/slider.h"
#include "nblib/script/message.h"
#include "nblib/script/script.h"
#include "nblib/window/windowclass.h"

namespace {

static nbDescriptionSchemaRegistrar const s_keys({
    "SelectPlayerWindow",
    "GameWindow",
    "The profile screen: profile buttons \"button0\" ... (kMaxProfileButtons of them), a \"slider\", "
    "\"select\" and \"delete\".",
    {}});

// The window flag bit that Show sets or clears.
constexpr unsigned int kVisible = 0x100;

void Show(TWindow* window, bool visible)
{
    // A null window is skipped, so callers pass lookups unchecked.
    if (window)
        window->SetFlags(visible ? window->GetFlags() | kVisible : window->GetFlags() & ~kVisible);
}

}  // namespace

TWindow* TSelectPlayerDynamicCreate() { return new TSelectPlayer(); }

intptr_t TSelectPlayer::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("TSelectPlayer", &TSelectPlayerDynamicCreate);
    return id;
}

TSelectPlayer::TSelectPlayer()
{
    if (TScript* script = nbWindowScript()) {
        lua_State* L = script->GetState();
        m_bindings.Register(L, "SetPlayerChoices", this, &TSelectPlayer::SetPlayerChoices);
        m_bindings.Register(L, "GetCurrentSelectedUser", this, &TSelectPlayer::GetCurrentSelectedUser);
        m_bindings.Register(L, "GetSelectedPlayerName", this, &TSelectPlayer::GetSelectedPlayerName);
        m_bindings.Register(L, "MoveTopPlayerUp", this, &TSelectPlayer::MoveTopPlayerUp);
        m_bindings.Register(L, "MoveTopPlayerDown", this, &TSelectPlayer::MoveTopPlayerDown);
        m_bindings.Register(L, "SetSelectedPlayer", this, &TSelectPlayer::SetSelectedPlayer);
    }
}

TSelectPlayer::~TSelectPlayer() = default;

unsigned int TSelectPlayer::NumUsers() { return Settings::m_instance ? Settings::m_instance->GetNumUsers() : 0; }

// The value is cut into last + 1 equal bands. Example: 7 users and 4 buttons give last 3 and step
// 0.25. 0.2 gives 0; 0.6 gives 2, as the loop subtracts 0.25 twice; 1.0 stops at 3 because k may
// not pass last.
unsigned int TSelectPlayer::TopForValue(float value, unsigned int users, unsigned int buttons)
{
    if (users <= buttons)
        return 0;
    unsigned int const last = users - buttons;
    float const step = 1.0f / static_cast<float>(last + 1);
    // The negated test also sends a NaN value to 0.
    if (!(value > step))
        return 0;
    unsigned int k = 1;
    // The k < last bound keeps the top at most users minus buttons, so the last page is always
    // full.
    for (float rest = value - step; rest > step && k < last; rest -= step)
        ++k;
    return k;
}

float TSelectPlayer::ValueForTop(unsigned int top, unsigned int users, unsigned int buttons)
{
    if (top == 0)
        return 0.0f;
    unsigned int const last = users > buttons ? users - buttons : 0;
    if (top == last)
        return 1.0f;
    float const step = users > buttons ? 1.0f / static_cast<float>(last + 1) : 1.0f;
    // The middle of the top's band, so that TopForValue reads back the same top. Example: 7 users,
    // 4 buttons, top 2 gives 0.25 times 2.5, that is 0.625, and TopForValue(0.625) is 2 again.
    return step * (static_cast<float>(top) + 0.5f);
}

TWindow* TSelectPlayer::ProfileButton(unsigned int i)
{
    TWindow* found = GetChildWindow(str::getFormatted("button%u", i), -1);
    return found && found->IsKindOf(QFButton::ClassId()) ? found : nullptr;
}

void TSelectPlayer::TopFromSelection()
{
    // Example: 4 buttons and selected player 5 give top 2, showing players 2 to 5 with 5 on the
    // last button; kNoUser or a player on the first page gives 0.
    if (m_selected != kNoUser && m_selected >= m_buttonCount)
        m_top = m_selected - m_buttonCount + 1;
    else
        m_top = 0;
}

void TSelectPlayer::PostChildrenInit(TWindowStyle& style)
{
    GameWindow::PostChildrenInit(style);
    TScript* script = nbWindowScript();
    // The button count is the script's global kMaxProfileButtons; with no script it is 0 and no
    // button is used.
    m_buttonCount = script ? LuaBind::ToUnsigned(script->GetGlobalNumber(str("kMaxProfileButtons"))) : 0;
    m_selected = Settings::m_instance ? static_cast<unsigned int>(Settings::m_instance->GetCurrentUser()) : kNoUser;
    TopFromSelection();
    UpdateSlider();
    SetPlayerChoices();
    UpdateSlider();
}

void TSelectPlayer::SetPlayerChoices()
{
    unsigned int const users = NumUsers();
    Settings* settings = Settings::m_instance;
    // After a deletion the top entry may lie past the list: only the names
    // that exist are collected.
    std::vector<str> names;
    // Stops at the end of the list or when every button has a name, whichever comes first.
    for (unsigned int user = m_top; user < users && names.size() < m_buttonCount; ++user)
        names.push_back(settings ? settings->GetUserName(user) : str());
    unsigned int const shown = static_cast<unsigned int>(names.size());
    // "select" and "delete" show only while at least one name is shown.
    Show(GetChildWindow(str("delete"), -1), shown > 0);
    Show(GetChildWindow(str("select"), -1), shown > 0);
    for (unsigned int i = 0; i < m_buttonCount; ++i) {
        TWindow* window = ProfileButton(i);
        if (!window)
            continue;
        auto* button = static_cast<QFButton*>(window);
        if (i < shown) {
            // A name is shown as typed, never read as markup.
            button->SetText(nbPlainText(names[i]));
            Show(button, true);
            // The m_selected >= m_top test keeps the unsigned subtraction from wrapping; a
            // selection above the top entry lights no button.
            button->SetOn(m_selected != kNoUser && m_selected >= m_top && i == m_selected - m_top);
        } else {
            Show(button, false);
        }
    }
}

Slider* TSelectPlayer::FindSlider(str const& name)
{
    TWindow* found = GetChildWindow(name, -1);
    if (!found) {
        // The two failures are logged under different keys, so a missing slider and a child of the
        // wrong class can be told apart.
        LogError("window", str(__FILE__), __LINE__, false);
        return nullptr;
    }
    if (!found->IsKindOf(Slider::ClassId())) {
        LogError("slider", str(__FILE__), __LINE__, false);
        return nullptr;
    }
    return static_cast<Slider*>(found);
}

void TSelectPlayer::UpdateSlider()
{
    if (Slider* slider = FindSlider(str("slider")))
        slider->SetValue(ValueForTop(m_top, NumUsers(), m_buttonCount));
}

str TSelectPlayer::GetSelectedPlayerName()
{
    return Settings::m_instance ? Settings::m_instance->GetUserName(m_selected) : str();
}

void TSelectPlayer::MoveTopPlayerDown()
{
    // Moves down only while a player lies beyond the last button.
    if (m_top + m_buttonCount < NumUsers()) {
        ++m_top;
        SetPlayerChoices();
        UpdateSlider();
    }
}

void TSelectPlayer::MoveTopPlayerUp()
{
    if (m_top > 0) {
        --m_top;
        SetPlayerChoices();
        UpdateSlider();
    }
}

void TSelectPlayer::SetSelectedPlayer()
{
    // The selection is read back from the settings' current player; the script chooses a player
    // before calling this.
    m_selected = Settings::m_instance ? static_cast<unsigned int>(Settings::m_instance->GetCurrentUser()) : kNoUser;
    TopFromSelection();
    UpdateSlider();
}

bool TSelectPlayer::OnMessage(TMessage* message)
{
    if (!message)
        return false;
    if (message->mType == TMessage::kSliderValChanged) {
        Slider* slider = FindSlider(message->mName);
        if (!slider)
            return false;
        // The slider's value decides the top; the buttons are relabelled only when it changes, and
        // the slider is not set back, so it keeps where the player left it.
        unsigned int const top = TopForValue(slider->GetValue(), NumUsers(), m_buttonCount);
        if (top != m_top) {
            m_top = top;
            SetPlayerChoices();
        }
        return true;
    }
    if (message->mType == TMessage::kButtonPress) {
        TWindow* pressed = GetChildWindow(message->mName, -1);
        if (!pressed)
            return false;
        for (unsigned int i = 0; i < m_buttonCount; ++i) {
            if (ProfileButton(i) == pressed) {
                // Only the profile buttons are handled here; a press on any other child falls
                // through and returns false.
                m_selected = m_top + i;
                return true;
            }
        }
    }
    return false;
}
