// MinigameTutorial: the overlay a minigame shows for its help ("tutorial")
// and for the one-time skip tutorial ("tutorialskip"): a dialog image with a
// block of text on it and whatever buttons the description puts under it.
// Show fades it in; the script's HideMinigameTutorial("button") fades it out,
// records the button's name and calls back the one who showed it.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"
#include "nblib/script/luabind.h"
#include "nblib/window/window.h"

class TSprite;
class TTextSprite;

TWindow* MinigameTutorialDynamicCreate();

class MinigameTutorial : public TWindow {
public:
    enum TutorialState : unsigned int {
        kTutorialShown = 0,
        kTutorialHidden = 1,
        kTutorialFadingIn = 2,
        kTutorialFadingOut = 3,
    };

    // Gives every button of the overlay's subtree the overlay's enabled
    // state and alpha.
    class ButtonHandler : public TWindowSpider {
    public:
        ~ButtonHandler() override = default;
        bool Process(TWindow* window) override;

        bool m_buttonsEnabled = false;
        float m_buttonAlpha = 0.0f;
    };

    static intptr_t ClassId();

    MinigameTutorial();
    char const* GetTypeName() const override { return "MinigameTutorial"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    ~MinigameTutorial() override;
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnTaskAnimate() override;

    // Fades in; `onHidden` is called once when it has faded out again.
    void Show(Callback* onHidden);
    // The Lua global "HideMinigameTutorial": accepted only when fully shown.
    void HideMinigameTutorial(str button);

    static void CallbackFadeInComplete(void* context, TM_Transform* transform);
    static void CallbackFadeOutComplete(void* context, TM_Transform* transform);

    // The smallest line height the text is fitted down to.
    static constexpr unsigned int kMinLineHeight = 1;

    Callback* m_onHidden = nullptr;  // not owned
    TDrawSpec m_overlaySpec;
    TM_Transform2D m_overlayTransform;
    std::shared_ptr<TSprite> m_dialogSprite;
    std::shared_ptr<TTextSprite> m_textSprite;
    ButtonHandler m_buttonHandler;
    unsigned int m_tutorialState = kTutorialHidden;
    // The button that closed the overlay last; never cleared.
    str m_closedBy;
    unsigned int m_fadeTime = 0;
    // "HideMinigameTutorial", bound to the overlay shown last.
    TLuaBindings m_bindings;
};
