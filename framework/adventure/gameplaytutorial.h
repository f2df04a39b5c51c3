// GameplayTutorial: one tutorial pop-up of the play screen, a dialog image
// with a localised text that fades in and out, and an arrow that bounces
// along its direction towards the thing explained.
// GameplayTutorialController: every pop-up the player has not seen yet,
// keyed by name; shows one at a time and records a hidden one as seen.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"

class TLuaTable;
class TSprite;
class TTextSprite;

class GameplayTutorial {
public:
    enum State { kShown = 0, kHidden = 1, kFadingIn = 2, kFadingOut = 3 };

    // info: the settings every pop-up shares; entry: this pop-up's own.
    GameplayTutorial(TLuaTable* info, TLuaTable* entry);
    ~GameplayTutorial();
    GameplayTutorial(GameplayTutorial const&) = delete;
    GameplayTutorial& operator=(GameplayTutorial const&) = delete;

    // Fades in and starts the bounce; a point other than (0, 0) becomes the
    // arrow's home, keeping its stroke.
    void Show(TVec2 point);
    // Fades out; done (may be null, not owned) is called once the fade ends.
    void Hide(Callback* done);
    void Draw();
    void Pause();
    void Resume();
    // The arrow's position, truncated toward zero.
    TPoint GetArrowPosition() const;

    static void CallbackFadeInComplete(void* context, TM_Transform* transform);
    static void CallbackFadeOutComplete(void* context, TM_Transform* transform);

    // --- Read by the controller and tests ---
    str const& GetName() const { return m_name; }
    unsigned int GetIndex() const { return m_index; }
    unsigned int GetState() const { return m_state; }
    TVec2 const& GetArrowHome() const { return m_arrowHome; }
    TVec2 const& GetArrowFar() const { return m_arrowFar; }
    float GetAlpha() const { return m_popupSpec.mAlpha; }
    std::shared_ptr<TSprite> const& GetArrow() const { return m_arrow; }
    std::shared_ptr<TSprite> const& GetDialog() const { return m_dialog; }
    std::shared_ptr<TTextSprite> const& GetText() const { return m_text; }
    unsigned int GetLineHeight() const { return m_lineHeight; }

private:
    // The text of the pop-up, with its line height lowered until it fits.
    void MakeText(TLuaTable* bounds, TLuaTable* font);

    Callback* m_pending = nullptr;
    TDrawSpec m_popupSpec;
    TM_Transform2D m_popupTransform;
    std::shared_ptr<TSprite> m_arrow;
    std::unique_ptr<TM_Transform2D> m_arrowTransform;
    std::shared_ptr<TSprite> m_dialog;
    std::shared_ptr<TTextSprite> m_text;
    unsigned int m_state = kHidden;
    str m_name;
    unsigned int m_index = 0;
    unsigned int m_fadeTime = 0;
    unsigned int m_arrowTime = 0;
    float m_arrowDistance = 0.0f;
    TVec2 m_arrowHome;
    TVec2 m_arrowFar;
    unsigned int m_lineHeight = 0;
};

class GameplayTutorialController {
public:
    // Builds the pop-ups of the "tutorials" table that the player has not
    // seen; its "info" entry holds what they share.
    explicit GameplayTutorialController(TLuaTable* tutorials);

    // The first pop-up of that name becomes current and is shown; nothing
    // happens for a name no pop-up has.
    void ShowTutorial(str const& name, TVec2 point);
    // Hides the current pop-up and records it as seen.
    void HideTutorial(Callback* done);
    TPoint GetCurrentArrowPosition() const;
    void Draw();
    void Pause();
    void Resume();
    void Update() {}

    std::vector<std::shared_ptr<GameplayTutorial>> const& GetTutorials() const { return m_tutorials; }
    GameplayTutorial* GetCurrent() const { return m_current; }

private:
    std::vector<std::shared_ptr<GameplayTutorial>> m_tutorials;
    GameplayTutorial* m_current = nullptr;
};
