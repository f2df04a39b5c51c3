// DialogWindow: the framework's sliding dialog panel, built as the window
// type "DialogWindow" inside a modal window. The panel (one image) drops in
// from above its parent's top edge, overshoots and settles, fading in with
// the windows around it while its screen's buttons and sliders are locked.
// The script global "WindowReturn"(value) slides it back up and out; at the
// end the value goes to the script that opened the dialog, which closes the
// modal window. A particle effect may emit while the panel moves; its live
// particles finish on the screen below once the dialog is gone.
#pragma once

#include <memory>
#include <vector>

#include "framework/motion/transform.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"
#include "nblib/script/luabind.h"
#include "nblib/script/message.h"
#include "nblib/window/window.h"

class AnimatedBitmap;
class GameWindow;
class ParticleVector;
class TLuaParticleSystem;
class TLuaTable;
class TSprite;
class TM_Transform;

TWindow* DialogWindowDynamicCreate();

class DialogWindow : public TWindow {
public:
    enum State { kEntering = 0, kShown = 1, kExiting = 2 };

    // Gives the current alpha to the windows of a tree.
    class WindowFade : public TWindowSpider {
    public:
        bool Process(TWindow* window) override;
        float m_alpha = 1.0f;
    };
    class MessageListener : public TMessageListener {
    public:
        explicit MessageListener(DialogWindow* window) : m_window(window) {}
        bool OnMessage(TMessage* message) override;

    private:
        DialogWindow* m_window;
    };

    DialogWindow();
    ~DialogWindow() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "DialogWindow"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    void PostDraw() override;
    void OnParentModalPopped() override;
    bool OnTaskAnimate() override;

    // Stores the value and slides the panel out, in any state.
    void WindowReturn(str value);
    void Pause();
    void Resume();
    void StartEnter();
    void StartExit();
    void EnterComplete(TM_Transform* transform);
    void ExitComplete(TM_Transform* transform);
    void EnableUI(bool on);
    void StartParticles();
    void StopParticles();

    static void CallbackEnterComplete(void* context, TM_Transform* transform);
    static void CallbackExitComplete(void* context, TM_Transform* transform);

    // --- Read by tests ---
    int GetState() const { return m_state; }
    bool IsPaused() const { return m_paused; }
    str const& GetReturnValue() const { return m_returnValue; }
    TDrawSpec const& GetPlacement() const { return m_placement; }
    float GetImageAlpha() const;
    std::shared_ptr<TLuaParticleSystem> const& GetParticleSystem() const { return m_particles; }
    std::vector<std::shared_ptr<ParticleVector>> const& GetLocusSources() const { return m_locus; }
    std::vector<std::shared_ptr<ParticleVector>> const& GetPreviousSources() const { return m_previous; }
    unsigned int GetEnterTime() const { return m_enterTime; }
    unsigned int GetBounceTime() const { return m_bounceTime; }
    unsigned int GetExitTime() const { return m_exitTime; }
    std::vector<std::shared_ptr<AnimatedBitmap>> const& GetBitmaps() const { return m_bitmaps; }

private:
    // The panel image's height, 0 without an image.
    float ImageHeight() const;
    GameWindow* FindScreen() const;
    void FollowTransform();
    void FadeAround();
    void BindWindowReturn();
    void SetEmit(bool on);

    bool m_paused = false;
    str m_returnValue;
    MessageListener* m_listener = nullptr;
    TDrawSpec m_placement;
    std::shared_ptr<TSprite> m_image;
    std::unique_ptr<TM_Transform2D> m_transform;
    WindowFade m_fade;
    int m_state = kEntering;
    unsigned int m_enterSound = 0;
    unsigned int m_exitSound = 0;
    std::vector<std::shared_ptr<AnimatedBitmap>> m_bitmaps;
    std::shared_ptr<TLuaParticleSystem> m_particles;
    std::vector<std::shared_ptr<ParticleVector>> m_locus;
    std::vector<std::shared_ptr<ParticleVector>> m_width;
    std::vector<std::shared_ptr<ParticleVector>> m_previous;
    std::vector<TVec2> m_offsets;
    unsigned int m_enterTime = 0;
    unsigned int m_bounceTime = 0;
    unsigned int m_exitTime = 0;
    float m_bounceDistance = 0.0f;
    // Set once Init has read the transform table.
    bool m_initialised = false;
    // "WindowReturn": removed with the panel unless another panel took it.
    TLuaBindings m_bindings;
};
