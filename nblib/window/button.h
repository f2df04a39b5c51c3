// TButton: the engine's button. A layered window whose four layers hold the
// pictures of its states (normal, pressed or on, roll-over, roll-over while
// on), driven by a small mouse-state machine. Push, toggle and radio kinds;
// a click sound and a roll-over sound; a click mask that cuts holes in the
// clickable area; the close, default and cancel roles of a dialog; and a
// command run when it fires. Scripts create it as the window type "Button";
// its caption is a child text window named "label".
#pragma once

#include <memory>

#include "nblib/base/colour.h"
#include "nblib/window/layeredwindow.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowscript.h"

class TLuaFunction;
class TSound;
class TTexture;

TWindow* TButtonDynamicCreate();

class TButton : public TLayeredWindow, public TScriptLabelWindow, public TScriptButtonWindow {
public:
    enum EButtonType { kPush = 0, kToggle = 1, kRadio = 2 };
    // kFired is only ever handed to StateUpdate by Press; it is never stored.
    enum EMouseState { kNormal = 0, kPressed = 1, kRollover = 2, kFired = 3 };
    static constexpr int kLayerCount = 4;

    // What the button runs when it fires.
    class Action {
    public:
        virtual ~Action() {}
        virtual void DoAction(TButton* button) = 0;
    };
    // A script function, delivered to the window script as a command.
    class LuaAction : public Action {
    public:
        explicit LuaAction(std::unique_ptr<TLuaFunction> function);
        ~LuaAction() override;
        void DoAction(TButton* button) override;
        TLuaFunction* GetFunction() const { return mFunction.get(); }

    private:
        std::unique_ptr<TLuaFunction> mFunction;
    };

    TButton();
    ~TButton() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TButton"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TLayeredWindow::IsKindOf(id); }

    bool OnNewParent() override;
    void Init(TWindowStyle& style) override;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnMouseLeave() override;
    TModalButton* GetModalButton() override { return &mModalSide; }

    // Fires the button as a click does; false when the caller must not touch
    // the button any more.
    virtual bool Press();
    // Plays the new state's sound and shows its layer.
    virtual void StateUpdate(EMouseState newState, EMouseState oldState);
    virtual void SetState(EMouseState state);

    // The firing without sound or toggling; true when the caller must stop
    // handling the button.
    bool DoCommand();
    void SetOn(bool on);
    // Takes the action (null allowed); the previous one is deleted.
    void SetCommand(Action* action);
    // States kNormal, kPressed and kRollover have sounds.
    void SetSound(EMouseState state, str name);
    // An empty or unlockable texture leaves the mask as it is.
    void SetClickMask(std::shared_ptr<TTexture> const& texture);
    // True when the point (client coordinates) is off the button or in a
    // hole of its mask; the button has then already been left.
    bool ReleaseCapture(TPoint const& point);
    // The text of the "label" window below the button.
    str GetLabel();
    void SetLabel(str text);

    bool IsOn() const { return mOn; }
    int GetButtonType() const { return mType; }
    EMouseState GetMouseState() const { return mState; }
    bool IsDefault() const { return mDefault; }
    bool IsCancel() const { return mCancel; }
    bool IsClose() const { return mClose; }
    bool GetSendToParent() const { return mSendToParent; }
    Action* GetAction() const { return mAction.get(); }
    int GetMaskWidth() const { return mMaskWidth; }
    int GetMaskHeight() const { return mMaskHeight; }

    // --- The window script's side ---
    str GetScriptLabel() override { return GetLabel(); }
    void SetScriptLabel(str text) override { SetLabel(text); }
    void SetScriptCommand(std::unique_ptr<TLuaFunction> command) override;
    bool GetScriptOn() override { return IsOn(); }
    void SetScriptOn(bool on) override { SetOn(on); }

private:
    // The button as a modal window sees it (default, cancel, hot keys).
    class ModalSide : public TModalButton {
    public:
        explicit ModalSide(TButton* button) : mButton(button) {}
        bool IsDefaultButton() const override { return mButton->mDefault; }
        bool IsCancelButton() const override { return mButton->mCancel; }
        bool DoCommand() override { return mButton->DoCommand(); }
        void Press() override { mButton->Press(); }

    private:
        TButton* mButton;
    };

    // Visible itself and every ancestor up to and including a modal one; a
    // chain that ends without a modal window does not count.
    bool IsVisibleUpToModal() const;
    void PlaySound(EMouseState state);
    TWindow* FindLabelWindow() const;

    unsigned int mType : 4;
    EMouseState mState = kNormal;
    bool mSendToParent = false;
    bool mOn = false;
    bool mClose = false;
    bool mDefault = false;
    bool mCancel = false;
    std::unique_ptr<Action> mAction;
    std::shared_ptr<TSound> mSounds[3];
    std::unique_ptr<TColor32[]> mClickMask;
    int mMaskWidth = 0;
    int mMaskHeight = 0;
    ModalSide mModalSide{this};
};
