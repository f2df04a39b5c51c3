/*
 * Implements a clickable window that is a push, toggle or radio button, showing one layer of
 * pictures per look. Mouse events move mState through normal, rollover and pressed; SetState hands
 * each change to StateUpdate, which picks the layer and plays the state's sound. While the state
 * is not normal the button is registered with the window manager as a mouse listener, and every
 * return to normal removes it. A release while pressed calls Press, which runs DoCommand (closing
 * the parent modal window, running the script action, posting the press message) and then switches
 * toggle and radio buttons.
 */
#include "nblib/window/button.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "nblib/lua/lua.h"
#include "nblib/platform/platform.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/sound/sound.h"
#include "nblib/window/image.h"
#include "nblib/window/screen.h"
#include "nblib/window/widgettext.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"

namespace {

// May be null: every caller checks before use.
TWindowManager* Manager() {
    return TWindowManager::GetInstance();
}

// A mask pixel whose three colour channels are all at or below this is a
// hole; alpha plays no part.
constexpr unsigned int kMaskHoleLevel = 19;

// The registry slot that holds the name of the button that fired last, and
// the script function that answers it.
char const kButtonNameKey[] = "nbButtonName";
char const kButtonNameFunction[] = "GetButtonName";

// Pushes the registry value stored under kButtonNameKey, nil while no button has fired, as its one
// result.
int GetButtonName(lua_State* L) {
    lua_pushstring(L, kButtonNameKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    return 1;
}

// Makes the name of the firing button what GetButtonName() answers. The name
// is handed over as a string value, never as script source, and the
// function is defined only when the global is not already it.
void SetButtonName(lua_State* L, str const& name) {
    // lua_pushlstring keeps the name's length, so a name with embedded NULs arrives whole.
    lua_pushstring(L, kButtonNameKey);
    lua_pushlstring(L, name.c_str(), name.length());
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, kButtonNameFunction);
    lua_gettable(L, LUA_GLOBALSINDEX);
    // lua_tocfunction gives null for any value that is not a C function, so a script function of
    // that name is replaced by ours.
    bool const defined = lua_tocfunction(L, -1) == &GetButtonName;
    lua_pop(L, 1);
    if (!defined) lua_register(L, kButtonNameFunction, &GetButtonName);
}

// Null at any missing link: no manager, no script link or no script.
TScript* WindowScript() {
    TWindowManager* manager = Manager();
    TWindowScriptLink* link = manager ? manager->GetScript() : nullptr;
    return link ? link->GetScript() : nullptr;
}

// Switches the other buttons of a radio group off. Pass 0 finds the start
// of the group the button belongs to (the last flagged window up to the
// button); pass 1 walks that group, which ends at the next flagged window.
class TRadioButtonSpider : public TWindowSpider {
public:
    explicit TRadioButtonSpider(TButton* button) : mButton(button) {}
    // Pass 0 returns false at the button itself, so mFirst keeps the last group start met before
    // or at it.
    bool Process(TWindow* window) override {
        if (mPass == 0) {
            if (window->GetFlags() & TWindow::kRadioGroupStart) mFirst = window;
            return window != mButton;
        }
        // In pass 1, windows before mFirst are skipped; mFirst, though flagged, enters the group
        // here rather than ending it.
        if (!mInGroup) {
            if (window == mFirst) mInGroup = true;
            else return true;
        } else if (window->GetFlags() & TWindow::kRadioGroupStart) {
            return false;
        }
        // Switching another button off does not start a new walk, as SetOn walks only when
        // switching on.
        if (window != mButton && window->IsKindOf(TButton::ClassId()))
            static_cast<TButton*>(window)->SetOn(false);
        return true;
    }

    // SetOn sets this to 1 between the two walks.
    int mPass = 0;
    bool mInGroup = false;
    TWindow* mFirst = nullptr;
    TButton* mButton;
};

} // namespace

TWindow* TButtonDynamicCreate() {
    return new TButton();
}

// The function-local static registers the class once, on first call.
intptr_t TButton::ClassId() {
    static intptr_t const id = nbRegisterWindowClass("TButton", &TButtonDynamicCreate);
    return id;
}

TButton::TButton() : TLayeredWindow(kLayerCount), mType(kPush) {}

// Registered as a listener whenever the state is not normal, so only then is there anything to
// remove.
TButton::~TButton() {
    if (mState != kNormal)
        if (TWindowManager* manager = Manager()) manager->RemoveMouseListener(this);
    mState = kNormal;
}

// --- LuaAction ---

TButton::LuaAction::LuaAction(std::unique_ptr<TLuaFunction> function) : mFunction(std::move(function)) {}

TButton::LuaAction::~LuaAction() = default;

void TButton::LuaAction::DoAction(TButton* button) {
    TWindowManager* manager = Manager();
    if (!manager) return;
    auto* message = new TMessage(TMessage::kCommandOnly, str("LuaAction:") + button->GetName());
    // The name is set before the message is handed over, so the script function can ask
    // GetButtonName which button fired.
    if (TScript* script = WindowScript()) SetButtonName(script->GetState(), button->GetName());
    manager->OnScriptMessage(message, mFunction.get());
}

// --- Set-up ---

bool TButton::OnNewParent() {
    // Moved to a new parent, the button drops any capture and shows its normal look.
    if (mState != kNormal)
        if (TWindowManager* manager = Manager()) manager->RemoveMouseListener(this);
    SetState(kNormal);
    return true;
}

void TButton::Init(TWindowStyle& style) {
    TWindow::Init(style);
    str const sound = style.GetString(str("sound"), str());
    str const rolloverSound = style.GetString(str("rolloversound"), str());
    str const mask = style.GetString(str("mask"), str());
    // Only the low four bits of the style's type are kept.
    mType = static_cast<unsigned int>(LuaBind::ToInt(style.GetNumber(str("type"), 0))) & 0xF;
    float const scale = static_cast<float>(style.GetNumber(str("scale"), 1.0));

    // The dialog library writes "beginGroup" as 0 or 1 on every window: the
    // flags are read as booleans where 0 is false.
    bool const sendToParent = style.GetBool(str("sendToParent"), false);
    bool const beginGroup = style.GetBool(str("beginGroup"), false);
    bool const close = style.GetBool(str("close"), false);
    bool const isDefault = style.GetBool(str("default"), false);
    bool const cancel = style.GetBool(str("cancel"), false);
    // Switched on before the group mark is stored, so that switching the
    // group off does not start at this button.
    if (style.GetBool(str("on"), false)) SetOn(true);
    if (beginGroup) AddKindFlags(kRadioGroupStart);
    mSendToParent = sendToParent;
    mClose = close;
    mDefault = isDefault;
    mCancel = cancel;

    // A state whose sound is not named keeps whatever sound it had.
    if (sound.length()) SetSound(kPressed, sound);
    if (rolloverSound.length()) SetSound(kRollover, rolloverSound);
    if (mask.length()) SetClickMask(TTexture::Get(mask, 0));

    if (TLuaTable* graphics = style.GetTable(str("graphics"))) {
        // Push buttons use three layers (normal, pressed, rollover), toggle and radio buttons
        // four, matching the layers StateUpdate chooses.
        int const count = mType == kPush ? 3 : 4;
        unsigned int flags = 0;
        if (style.GetBool(str("hflip"), false)) flags |= kDrawFlipH;
        if (style.GetBool(str("vflip"), false)) flags |= kDrawFlipV;
        bool const rotate = style.GetBool(str("rotate"), false);
        TImage* image = nullptr;
        for (int i = 0; i < count; ++i) {
            str const name = graphics->GetString(static_cast<double>(i + 1), str());
            if (name.length()) {
                image = new TImage(true);
                image->SetTexture(TTexture::Get(name, 0), scale);
                char imageName[16];
                std::snprintf(imageName, sizeof imageName, "image%d", i);
                image->SetName(str(imageName));
                image->SetDrawFlags(flags);
                image->SetRotate(rotate);
            }
            // An empty entry shows the previous picture in this layer too.
            SetCurrentLayer(i);
            if (image) AdoptChild(image, true);
        }
        // Sized to the pictures just placed.
        FitToChildren();
        // The table from GetStyle's GetTable belongs to this code and is freed here.
        delete graphics;
    }

    // The Lua function passes into the action's unique_ptr, which frees it with the action.
    if (TLuaFunction* command = style.GetFunction(str("command")))
        SetCommand(new LuaAction(std::unique_ptr<TLuaFunction>(command)));
    // Children made from here on (the label) belong to every layer.
    SetCurrentLayer(kAllLayers);
}

void TButton::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    // Run after the children exist so the normal layer is chosen over the finished pictures.
    SetState(kNormal);
}

void TButton::SetCommand(Action* action) {
    // The previous action is destroyed; null leaves the button with none, so DoCommand only posts
    // its message.
    mAction.reset(action);
}

void TButton::SetScriptCommand(std::unique_ptr<TLuaFunction> command) {
    SetCommand(command ? new LuaAction(std::move(command)) : nullptr);
}

void TButton::SetSound(EMouseState state, str name) {
    // Only states from normal to rollover have sound slots.
    if (state < kNormal || state > kRollover) return;
    mSounds[state] = TSound::Get(name, true, 0);
}

// A texture that does not lock keeps the previous mask; one with no usable size clears it, so the
// whole rectangle then counts.
void TButton::SetClickMask(std::shared_ptr<TTexture> const& texture) {
    if (!texture) return;
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!texture->Lock(&pixels, &pitch) || !pixels) return;
    int const width = static_cast<int>(texture->GetWidth());
    int const height = static_cast<int>(texture->GetHeight());
    std::unique_ptr<TColor32[]> mask;
    // The pitch is counted in pixels: with width 100 and pitch 128, row y is read from pixel y *
    // 128 and stored packed at y * 100.
    if (width > 0 && height > 0 && pitch >= static_cast<unsigned int>(width)) {
        mask.reset(new TColor32[static_cast<size_t>(width) * static_cast<size_t>(height)]);
        for (int y = 0; y < height; ++y)
            std::memcpy(&mask[static_cast<size_t>(y) * width], pixels + static_cast<size_t>(y) * pitch,
                        static_cast<size_t>(width) * sizeof(TColor32));
    }
    texture->Unlock();
    mClickMask = std::move(mask);
    mMaskWidth = mClickMask ? width : 0;
    mMaskHeight = mClickMask ? height : 0;
}

// --- Labels ---

TWindow* TButton::FindLabelWindow() const {
    // The first child holding a window named "label" wins.
    for (TWindow* child : GetChildren())
        if (TWindow* found = child->GetChildWindow(str("label"), -1)) return found;
    return nullptr;
}

str TButton::GetLabel() {
    // A label window of another kind gives the empty text.
    auto* label = dynamic_cast<TScriptLabelWindow*>(FindLabelWindow());
    return label ? label->GetScriptLabel() : str();
}

void TButton::SetLabel(str text) {
    if (auto* label = dynamic_cast<TScriptLabelWindow*>(FindLabelWindow())) label->SetScriptLabel(text);
}

// --- States ---

bool TButton::IsVisibleUpToModal() const {
    return nbVisibleUpToModal(this);
}

void TButton::PlaySound(EMouseState state) {
    if (state < kNormal || state > kRollover || !mSounds[state]) return;
    // The instance is not kept: it plays out on its own.
    mSounds[state]->Play(false);
}

// StateUpdate runs even when the state is unchanged, which re-picks the layer; SetOn and Press
// rely on that after changing mOn.
void TButton::SetState(EMouseState state) {
    EMouseState const old = mState;
    mState = state;
    StateUpdate(state, old);
}

void TButton::StateUpdate(EMouseState newState, EMouseState oldState) {
    // A sound plays only on a real change into normal or rollover of a visible button, never on
    // leaving fired: normal to rollover plays the rollover sound, fired to rollover is silent;
    // Press plays the pressed sound itself.
    if (newState != oldState && newState != kPressed && oldState != kFired && newState != kFired && IsVisible())
        PlaySound(newState);
    if (mType == kPush) {
        switch (newState) {
        case kPressed: SetCurrentLayer(1); break;
        case kRollover: SetCurrentLayer(2); break;
        case kNormal: SetCurrentLayer(0); break;
        // Fired keeps the layer already shown.
        default: break;
        }
    } else if (mType == kToggle || mType == kRadio) {
        // Pressed shows the look the button is about to take.
        switch (newState) {
        // Layers: 0 off, 1 on, 2 off under the pointer, 3 on under the pointer; pressed shows the
        // normal look of the opposite setting.
        case kPressed: SetCurrentLayer(mOn ? 0 : 1); break;
        case kRollover: SetCurrentLayer(mOn ? 3 : 2); break;
        case kNormal: SetCurrentLayer(mOn ? 1 : 0); break;
        default: break;
        }
    }
}

void TButton::SetOn(bool on) {
    // Without a group start up to the button, pass 1 is skipped and no other button is switched
    // off.
    if (mType == kRadio && on && GetParent()) {
        TRadioButtonSpider spider(this);
        GetParent()->ForEachChild(&spider, true);
        spider.mPass = 1;
        if (spider.mFirst) GetParent()->ForEachChild(&spider, true);
    }
    mOn = on;
    SetState(mState);
    if (TWindowManager* manager = Manager()) manager->InvalidateScreen();
}

// --- The mouse ---

bool TButton::ReleaseCapture(TPoint const& point) {
    // True when the pointer has left the button (outside the rectangle or on a mask hole), after
    // dropping to normal; false while it is still on the button.
    int const width = GetWindowWidth();
    int const height = GetWindowHeight();
    if (point.x < 0 || point.y < 0 || point.x >= width || point.y >= height) {
        OnMouseLeave();
        return true;
    }
    // Without a mask the whole rectangle counts as the button.
    if (!mClickMask || mMaskWidth < 1 || mMaskHeight < 1) return false;
    float const sx = static_cast<float>(width) / static_cast<float>(mMaskWidth);
    float const sy = static_cast<float>(height) / static_cast<float>(mMaskHeight);
    // With window width 200 and mask width 100, sx is 2: x = 50 reads mask column 25 when the
    // setting is non-zero, and column 100 otherwise, which lies outside the mask and so counts as
    // leaving.
    bool const fixed = std::atoi(TPlatform::GetConfig(str(TPlatform::kFixButtonMaskScaling), str("0")).c_str()) != 0;
    float const fx = fixed ? point.x / sx : point.x * sx;
    float const fy = fixed ? point.y / sy : point.y * sy;
    int const mx = static_cast<int>(fx);
    int const my = static_cast<int>(fy);
    if (mx >= 0 && my >= 0 && mx < mMaskWidth && my < mMaskHeight) {
        TColor32 const c = mClickMask[static_cast<size_t>(my) * mMaskWidth + mx];
        // A pixel counts as solid when any colour channel is above kMaskHoleLevel.
        if (c.Red() > kMaskHoleLevel || c.Green() > kMaskHoleLevel || c.Blue() > kMaskHoleLevel) return false;
    }
    OnMouseLeave();
    return true;
}

bool TButton::OnMouseDown(TPoint const& point) {
    // Coming from normal the button is not yet a listener; from rollover it already is.
    if (mState == kNormal)
        if (TWindowManager* manager = Manager()) manager->AddMouseListener(this);
    SetState(kPressed);
    // A press on a mask hole drops the button back to normal at once; the result is not needed
    // here.
    ReleaseCapture(point);
    return true;
}

bool TButton::OnMouseMove(TPoint const& point) {
    // Reports false when the pointer has left, true otherwise.
    if (ReleaseCapture(point)) return false;
    // Pressed or rollover states are kept: only a normal button enters rollover here.
    if (mState != kNormal) return true;
    SetState(kRollover);
    if (TWindowManager* manager = Manager()) manager->AddMouseListener(this);
    return true;
}

bool TButton::OnMouseUp(TPoint const& point) {
    // Nothing to do for a button not engaged or one the pointer has already left.
    if (mState == kNormal || ReleaseCapture(point)) return true;
    // A release fires only from pressed; a false from Press means the button is already reset.
    if (mState == kPressed && !Press()) return true;
    if (IsVisibleUpToModal())
        SetState(kRollover);
    else
        OnMouseLeave();
    return true;
}

bool TButton::OnMouseLeave() {
    if (mState != kNormal)
        if (TWindowManager* manager = Manager()) manager->RemoveMouseListener(this);
    SetState(kNormal);
    return true;
}

// --- Firing ---

bool TButton::Press() {
    StateUpdate(kFired, kPressed);
    // The pressed sound plays on firing, only for a button visible up to its modal window.
    if (mSounds[kPressed] && IsVisibleUpToModal()) PlaySound(kPressed);
    // True from DoCommand ends the interaction: the button goes back to normal and Press reports
    // false.
    if (DoCommand()) {
        OnMouseLeave();
        return false;
    }
    if (mType == kRadio) {
        SetOn(true);
    } else if (mType == kToggle) {
        mOn = !mOn;
        // SetState re-picks the layer for the flipped setting.
        SetState(mState);
    }
    TWindowManager* manager = Manager();
    // The button stays engaged only while its modal window is the top one; with no modal window
    // open and none above the button, both sides are null and it stays too.
    if (manager && FindParentModal() == manager->GetTopModalWindow()) return true;
    OnMouseLeave();
    return false;
}

bool TButton::DoCommand() {
    TWindowManager* manager = Manager();
    if (!manager) return false;
    // Closing posts a close message for the button's modal window and makes gReturnValue the
    // button's name.
    if (mClose) {
        if (TModalWindow* modal = FindParentModal()) {
            manager->PostWindowMessage(new TMessage(TMessage::kCloseWindow, TWindowManager::IdText(modal->GetId())));
            if (TScript* script = WindowScript()) script->SetGlobalString(str("gReturnValue"), GetName());
        }
    }
    TMessageWindow* target = GetParent();
    // Sent to the parent of the top modal window, or to no target when none is open.
    if (mSendToParent) {
        TModalWindow* top = manager->GetTopModalWindow();
        target = top ? top->GetParent() : nullptr;
    }
    auto* message = new TMessage(TMessage::kButtonPress, GetName(), target);
    // Without an action the press message is posted and the button stays engaged.
    if (!mAction) {
        manager->PostWindowMessage(message);
        return false;
    }
    mAction->DoAction(this);
    TScreen* screen = manager->GetScreen();
    // When the action leaves the button on screen the message is posted and the button stays
    // engaged; otherwise it is posted only for a send-to-parent button, deleted for any other, and
    // the interaction ends.
    if (screen && screen->IsAncestorOf(this)) {
        manager->PostWindowMessage(message);
        return false;
    }
    if (mSendToParent) {
        manager->PostWindowMessage(message);
        return true;
    }
    delete message;
    return true;
}
