// framework/screens: the screen base class (this file), the sliding dialogs,
// particle functions and the particle window, the screen-type registry and
// the message listener, and the helpers screens share.
//
// GameWindow: the base window of every screen. Built from a description
// table as the window type "GameWindow", it fades in from black and out to
// black (buttons and sliders locked while fading), runs a command in the
// window script once faded out, can lay a scrim over the screens below a
// dialog, plays the screen's music, pauses while another modal window
// covers it, and updates and draws particle systems handed to it.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "framework/motion/transform.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/vertex.h"
#include "nblib/script/luabind.h"
#include "nblib/script/message.h"
#include "nblib/window/window.h"

class ParticleVector;
class TLuaParticleSystem;
class TSprite;
class TM_Transform;

TWindow* GameWindowDynamicCreate();

class GameWindow : public TWindow {
public:
    enum State { kFadingIn = 0, kFadingOut = 1, kActive = 2, kScrimFadingIn = 3, kScrimFadingOut = 4, kCommandPending = 5 };

    // Enables or disables the buttons and sliders of a window tree.
    class UIEnabler : public TWindowSpider {
    public:
        bool Process(TWindow* window) override;
        bool m_enable = true;
    };
    // Re-checks whether the screen is covered when a screen is built or a
    // modal window closes; hands other messages to the window.
    class MessageListener : public TMessageListener {
    public:
        explicit MessageListener(GameWindow* window) : m_window(window) {}
        bool OnMessage(TMessage* message) override;

    private:
        GameWindow* m_window;
    };

    // The framework's widgets as screens and dialogs drive them: a
    // QFButton is enabled with its animated fade and takes the alpha, a
    // Slider is disabled and takes the alpha on its rail. False for any
    // other window.
    static bool EnableWidget(TWindow* window, bool enable);
    static bool FadeWidget(TWindow* window, float alpha);
    // What the screens call; tests may put stand-ins in their place. Null
    // hooks do nothing.
    static inline bool (*ms_enableWidget)(TWindow* window, bool enable) = &EnableWidget;
    static inline bool (*ms_fadeWidget)(TWindow* window, float alpha) = &FadeWidget;

    using ParticleSources = std::vector<std::shared_ptr<ParticleVector>>;

    GameWindow();
    ~GameWindow() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "GameWindow"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    void PostDraw() override;
    void OnParentModalPopped() override;
    bool OnTaskAnimate() override;

    virtual void OnPause();
    virtual void OnResume();
    virtual void OnCommand() {}
    // True when nothing (more) needs pre-rendering.
    virtual bool CreateTextures() { return true; }
    // Leaves the screen: fades to black, then runs the command. Starts only
    // while active; the command is stored in every state.
    virtual void FadeOut(str command);
    virtual void ScrimInCompleted();
    virtual void ScrimOutCompleted();
    virtual void FadeInCompleted();
    virtual void FadeOutCompleted();

    void LoadAndPlayMusic(str const& name);
    // Fades the scrim away (only while active).
    void ScrimOut(str const& command);
    // Keeps a particle system (and the sources that feed it) running on
    // this screen; a system already held gets the new sources.
    void AdoptParticles(std::shared_ptr<TLuaParticleSystem> system, ParticleSources sources);
    // The screen under the top modal window that particles of a window
    // closing over it go on to: its child named "gamewindow", else its first
    // screen (the play screen has a name of its own); null when it has none.
    static GameWindow* ScreenUnder(TWindow* top);
    // Runs the button enabler over the children with the flag.
    void EnableUI(bool enable);

    static void CallbackScrimInCompleted(void* context, TM_Transform*);
    static void CallbackScrimOutCompleted(void* context, TM_Transform*);
    static void CallbackFadeInCompleted(void* context, TM_Transform*);
    static void CallbackFadeOutCompleted(void* context, TM_Transform*);

    // --- Read by the framework and tests ---
    int GetState() const { return m_state; }
    bool IsScrimOn() const { return m_scrimOn; }
    bool IsFadeOn() const { return m_fadeOn; }
    bool IsPaused() const { return m_paused; }
    bool IsCommandPending() const { return m_commandPending; }
    str const& GetCommand() const { return m_command; }
    float GetFadeAlpha() const;
    unsigned int GetMusicId() const { return m_musicId; }
    bool IsClippedToScrim() const { return m_clipToScrimRect; }
    TRect const& GetScrimRect() const { return m_scrimRect; }
    std::map<std::shared_ptr<TLuaParticleSystem>, ParticleSources> const& GetParticles() const { return m_particles; }
    TM_Transform& GetFadeTransform() { return *m_fadeTransform; }

private:
    // Whether this window shows the scrim: no "gamewindow" with a scrim of
    // its own below it.
    bool ShowsScrim();
    void AddAlpha(float from, float to, unsigned int time, void (*callback)(void*, TM_Transform*));
    void FadeMusicOut();
    void DrawQuad(float alpha);

    int m_state = kActive;
    float m_scrimAlpha = 0.85f;
    std::shared_ptr<TSprite> m_scrim;
    TRect m_scrimRect{0, 0, 0, 0};
    unsigned int m_scrimTime = 200;
    std::unique_ptr<TM_Transform2D> m_fadeTransform;
    bool m_clipToScrimRect = false;
    unsigned int m_fadeTime = 250;
    bool m_scrimOn = false;
    bool m_fadeOn = false;
    bool m_commandPending = false;
    bool m_pauseMusicOnPause = false;
    bool m_popChildren = false;
    str m_command;
    UIEnabler m_enabler;
    MessageListener* m_listener = nullptr;
    bool m_paused = false;
    bool m_musicFaded = true;
    unsigned int m_musicId = 0;
    unsigned int m_musicFadeTime = 1000;
    std::map<std::shared_ptr<TLuaParticleSystem>, ParticleSources> m_particles;
    // "FadeOut": removed with the window, unless another screen took it.
    TLuaBindings m_bindings;
};
