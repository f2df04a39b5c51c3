/*
 * Runs a screen's cover effects and state: Init starts either a scrim fade to "scrimalpha" or an
 * opaque fade to clear, and both are driven by one alpha transform on the scrim sprite's draw
 * spec. Draw paints the scrim under the children, and PostDraw paints the fade quad and adopted
 * particles over them. State moves from a fading-in state to kActive, and FadeOut moves it through
 * kFadingOut to kCommandPending, whose Lua command OnTaskAnimate runs. A listener pauses the
 * screen while another modal covers its own. Particles handed over by closing dialogs update here
 * until none are live. The description schemas for windows, text and screens are registered at the
 * end.
 */
#include "framework/screens/gamewindow.h"

#include "framework/audio/audiomanager.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/screens/particlefunctions.h"
#include "framework/widgets/qfbutton.h"
#include "framework/screens/screenutils.h"
#include "framework/widgets/slider.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/script.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/screen.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"
#include "nblib/window/windowstyle.h"
#include "framework/core/descriptionkeys.h"

// Returns null when either the window manager or its script link is missing, so every caller
// checks the result.
TScript* nbWindowScript()
{
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScriptLink* link = manager ? manager->GetScript() : nullptr;
    return link ? link->GetScript() : nullptr;
}

TWindow* GameWindowDynamicCreate() { return new GameWindow(); }

intptr_t GameWindow::ClassId()
{
    // The static local registers the class on the first call only; later calls return the same id.
    static intptr_t const id = nbRegisterWindowClass("GameWindow", &GameWindowDynamicCreate);
    return id;
}

// Buttons are checked before sliders. Returns true only when the window was one of these two
// kinds; any other window is left alone and gives false.
bool GameWindow::EnableWidget(TWindow* window, bool enable)
{
    if (window->IsKindOf(QFButton::ClassId())) {
        static_cast<QFButton*>(window)->Enable(enable, true);
        return true;
    }
    if (window->IsKindOf(Slider::ClassId())) {
        static_cast<Slider*>(window)->SetDisabled(!enable);
        return true;
    }
    return false;
}

// For a slider only the rail takes the alpha; the return value follows the same rule as
// EnableWidget.
bool GameWindow::FadeWidget(TWindow* window, float alpha)
{
    if (window->IsKindOf(QFButton::ClassId())) {
        static_cast<QFButton*>(window)->SetAlpha(alpha);
        return true;
    }
    if (window->IsKindOf(Slider::ClassId())) {
        static_cast<Slider*>(window)->SetRailAlpha(alpha);
        return true;
    }
    return false;
}

// Calls the enable hook, when one is set, on this window, then walks its children with this same
// enabler, so the whole subtree gets one m_enable value.
bool GameWindow::UIEnabler::Process(TWindow* window)
{
    if (ms_enableWidget)
        ms_enableWidget(window, m_enable);
    window->ForEachChild(this, false);
    return true;
}

bool GameWindow::MessageListener::OnMessage(TMessage* message)
{
    // The constructor of every screen posts kUserMessageBase, so opening a new screen makes each
    // listening screen check whether its modal is still the top one. Closing a modal does the
    // same. Pause and resume fire only on a change of the covered flag, never twice in a row.
    // Without a parent modal the screen counts as uncovered.
    if (message->mType == TMessage::kUserMessageBase || message->mType == TMessage::kModalClosed) {
        TModalWindow* modal = m_window->FindParentModal();
        TWindowManager* manager = TWindowManager::GetInstance();
        bool const covered = modal && manager && modal != manager->GetTopModalWindow();
        if (covered && !m_window->m_paused) {
            m_window->m_paused = true;
            m_window->OnPause();
        } else if (!covered && m_window->m_paused) {
            m_window->m_paused = false;
            m_window->OnResume();
        }
        return false;
    }
    // The normal routing goes on; a screen that it reaches anyway (the
    // focus window, or on its way to the modal) hears the message there.
    TWindowManager* manager = TWindowManager::GetInstance();
    // Without a manager every message goes straight to the screen.
    if (!manager || !manager->RoutesToWindow(m_window))
        m_window->OnMessage(message);
    return false;
}

// The scrim sprite starts with no texture, and the transform animates its draw spec, so a single
// alpha serves both the scrim and the fade. The posted message makes screens already open re-check
// whether they are covered.
GameWindow::GameWindow()
{
    m_scrim = TSprite::Create(0);
    m_fadeTransform = std::make_unique<TM_Transform2D>(m_scrim->mDrawSpec);
    m_listener = new MessageListener(this);
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->AdoptMessageListener(m_listener);
        manager->PostWindowMessage(new TMessage(TMessage::kUserMessageBase, str()));
    }
}

// The listener is deleted here only when the manager reports it still held it. The transform is
// reset before the scrim because it animates the scrim's draw spec.
GameWindow::~GameWindow()
{
    if (m_musicId && AudioManager::m_instance)
        AudioManager::m_instance->Delete(m_musicId, false);
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager && manager->OrphanMessageListener(m_listener))
        delete m_listener;
    m_listener = nullptr;
    m_particles.clear();
    // The transform takes its animations and their callbacks with it.
    m_fadeTransform.reset();
    m_scrim.reset();
}

// Queues one alpha animation from `from` to `to` over `time` ms, with this screen as the callback
// context. Without a transform manager nothing animates and the callback never fires, so the state
// set before the call stays.
void GameWindow::AddAlpha(float from, float to, unsigned int time, void (*callback)(void*, TM_Transform*))
{
    TransformManager* transforms = TransformManager::m_instance;
    if (!transforms)
        return;
    auto* set = new TM_InstructionSet();
    set->m_instructions.push_back(new TM_Alpha(time, to, from, 0, TM_Instruction::ms_introOutro, true));
    auto* done = new TM_TransformCallback();
    done->context = this;
    done->function = callback;
    transforms->Add(m_fadeTransform.get(), set, done, nullptr);
}

// Locks or unlocks the buttons and sliders in every child subtree, but not the screen itself.
void GameWindow::EnableUI(bool enable)
{
    m_enabler.m_enable = enable;
    ForEachChild(&m_enabler, false);
}

// Returns false when a scrimmed screen further up already darkens the view, so the scrims don't
// stack. For example, screen S sits in modal M under root R: the lookup on R finds the
// "gamewindow" screen T, and if T's scrim is on, S shows none; otherwise the walk goes on from T.
// It stops with true at the root, on no match, on itself or on a window that is not a GameWindow.
bool GameWindow::ShowsScrim()
{
    TWindow* from = this;
    for (;;) {
        TWindow* parent = from->GetParent();
        TWindow* grandparent = parent ? parent->GetParent() : nullptr;
        if (!grandparent)
            return true;
        TWindow* found = grandparent->GetChildWindow(str("gamewindow"), 1);
        if (!found || found == this || !found->IsKindOf(ClassId()))
            return true;
        if (static_cast<GameWindow*>(found)->m_scrimOn)
            return false;
        // Each step starts at least one level higher: the walk ends.
        from = found;
    }
}

// Times are in ms, with defaults of 200 for the scrim, 250 for the fade and 1000 for the music.
// When both are set, "scrim" wins over "fade". A screen that finds another scrim above it returns
// early with the scrim off and no fade set up.
void GameWindow::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    m_scrimAlpha = static_cast<float>(style.GetNumber(str("scrimalpha"), 0.85));
    m_scrimTime = LuaBind::ToUnsigned(style.GetNumber(str("scrimtime"), 200));
    m_fadeTime = LuaBind::ToUnsigned(style.GetNumber(str("fadetime"), 250));
    m_musicFadeTime = LuaBind::ToUnsigned(style.GetNumber(str("musicfadetime"), 1000));
    m_pauseMusicOnPause = style.GetBool(str("pausemusiconpause"), false);
    m_popChildren = style.GetBool(str("popchildren"), false);
    bool const skipIntro = style.GetBool(str("skipintro"), false);

    if (style.GetBool(str("scrim"), false)) {
        m_scrimOn = true;
        if (!ShowsScrim()) {
            m_scrimOn = false;
            return;
        }
        str const image = style.GetString(str("scrimimage"), str());
        if (image.length()) {
            m_scrim->SetTexture(TTexture::Get(image, 0));
            m_scrim->mDrawSpec.mCenter = TVec2(GetWindowWidth() / 2.0f, GetWindowHeight() / 2.0f);
        } else {
            m_scrimRect.top = static_cast<int>(style.GetNumber(str("scrimtop"), 0));
            m_scrimRect.left = static_cast<int>(style.GetNumber(str("scrimleft"), 0));
            m_scrimRect.bottom = static_cast<int>(style.GetNumber(str("scrimbottom"), 0));
            m_scrimRect.right = static_cast<int>(style.GetNumber(str("scrimright"), 0));
            // Clipping needs a non-zero width and height, so a rectangle with left 0 and right 0
            // draws unclipped.
            m_clipToScrimRect = m_scrimRect.right != m_scrimRect.left && m_scrimRect.bottom != m_scrimRect.top;
        }
        // The intro raises the scrim from 0 to scrimalpha over scrimtime; "skipintro" sets the
        // final alpha at once.
        if (!skipIntro) {
            m_state = kScrimFadingIn;
            m_fadeTransform->SetAlpha(0);
            AddAlpha(0, m_scrimAlpha, m_scrimTime, &CallbackScrimInCompleted);
        } else {
            m_fadeTransform->SetAlpha(m_scrimAlpha);
            m_state = kActive;
        }
    } else if (style.GetBool(str("fade"), false)) {
        // Only fade screens expose "FadeOut" to scripts.
        if (TScript* script = nbWindowScript())
            m_bindings.Register(script->GetState(), "FadeOut", this, &GameWindow::FadeOut);
        // For a fade, alpha 1 means the overlay fully covers the screen. Skipping the intro starts
        // at 0 with m_fadeOn left off, so PostDraw paints no overlay until FadeOut.
        if (skipIntro) {
            m_fadeTransform->SetAlpha(0);
            m_state = kActive;
        } else {
            m_state = kFadingIn;
            m_fadeOn = true;
            m_fadeTransform->SetAlpha(1);
            AddAlpha(1, 0, m_fadeTime, &CallbackFadeInCompleted);
            EnableUI(false);
        }
    }
}

void GameWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    // The walk of Init met no children: the script builds them after it.
    // Now they exist, they stay locked until the fade-in completes.
    if (m_state == kFadingIn)
        EnableUI(false);
    // An empty "music" name plays nothing, because LoadAndPlayMusic returns at once.
    LoadAndPlayMusic(style.GetString(str("music"), str()));
    if (DeltaTime::m_instance)
        DeltaTime::m_instance->ResetTime();
}

// Does nothing when the named track is already playing, so a screen sharing the music does not
// restart it. A paused track fades back in over fadetime. A track that was added is given fade-in
// and fade-out effects only while m_musicFaded is set.
void GameWindow::LoadAndPlayMusic(str const& name)
{
    AudioManager* audio = AudioManager::m_instance;
    if (!audio || !name.length() || audio->GetStatus(name) == AudioManager::kPlaying)
        return;
    m_musicId = audio->Add(name, true);
    if (audio->GetStatus(name) == AudioManager::kPaused) {
        m_musicFaded = false;
        audio->TempFadeIn(m_fadeTime, m_musicId);
    } else if (m_musicFaded && m_musicId) {
        m_musicFaded = false;
        audio->PlayFade(m_musicId, new FadeEffect(m_musicFadeTime, 0, 0.0f, 1.0f),
                        new FadeEffect(m_musicFadeTime, 999999999, 1.0f, 0.0f), new SoundPlayData(true, nullptr, 0));
    }
}

// m_musicFaded stops a second fade-out until LoadAndPlayMusic clears it again.
void GameWindow::FadeMusicOut()
{
    if (!m_musicFaded && m_musicId && AudioManager::m_instance) {
        m_musicFaded = true;
        AudioManager::m_instance->TempFadeOut(m_fadeTime, true, m_musicId);
    }
}

// The fade only starts from kActive, but the command is stored in any state. A call made during
// the fade-out therefore replaces the command that runs at its end.
void GameWindow::FadeOut(str command)
{
    if (m_state == kActive) {
        m_state = kFadingOut;
        m_fadeOn = true;
        AddAlpha(0, 1, m_fadeTime, &CallbackFadeOutCompleted);
        EnableUI(false);
        FadeMusicOut();
    }
    m_command = command;
}

// Only acts from kActive. With no scrim showing, it completes at once without animating.
void GameWindow::ScrimOut(str const& command)
{
    if (m_state != kActive)
        return;
    m_state = kScrimFadingOut;
    m_command = command;
    FadeMusicOut();
    if (!m_scrimOn) {
        ScrimOutCompleted();
        return;
    }
    AddAlpha(TM_Instruction::ms_useCurrent, 0, m_scrimTime, &CallbackScrimOutCompleted);
}

// Both scrim fades end in kActive; no command is run after a scrim fade-out.
void GameWindow::ScrimInCompleted() { m_state = kActive; }
void GameWindow::ScrimOutCompleted() { m_state = kActive; }

void GameWindow::FadeInCompleted()
{
    m_state = kActive;
    EnableUI(true);
}

// With an empty command the screen returns to kActive, still covered. The pending flag and
// kCommandPending together let OnTaskAnimate run the command once.
void GameWindow::FadeOutCompleted()
{
    if (!m_command.length()) {
        m_state = kActive;
        return;
    }
    m_state = kCommandPending;
    m_commandPending = true;
}

// Each of these callbacks receives as context the GameWindow that AddAlpha stored.
void GameWindow::CallbackScrimInCompleted(void* context, TM_Transform*)
{
    static_cast<GameWindow*>(context)->ScrimInCompleted();
}
void GameWindow::CallbackScrimOutCompleted(void* context, TM_Transform*)
{
    static_cast<GameWindow*>(context)->ScrimOutCompleted();
}
void GameWindow::CallbackFadeInCompleted(void* context, TM_Transform*)
{
    static_cast<GameWindow*>(context)->FadeInCompleted();
}
void GameWindow::CallbackFadeOutCompleted(void* context, TM_Transform*)
{
    static_cast<GameWindow*>(context)->FadeOutCompleted();
}

// Pauses only the fade transform; the music pauses only when "pausemusiconpause" is set.
void GameWindow::OnPause()
{
    nbPauseTransform(true, m_fadeTransform.get());
    if (m_pauseMusicOnPause && m_musicId && AudioManager::m_instance)
        AudioManager::m_instance->Pause(m_musicId);
}

void GameWindow::OnResume()
{
    nbPauseTransform(false, m_fadeTransform.get());
    if (m_pauseMusicOnPause && m_musicId && AudioManager::m_instance)
        AudioManager::m_instance->Resume(m_musicId);
}

// A null system is ignored. Adopting the same system again replaces its sources, because the map
// is keyed by the pointer.
void GameWindow::AdoptParticles(std::shared_ptr<TLuaParticleSystem> system, ParticleSources sources)
{
    if (system)
        m_particles[system] = std::move(sources);
}

// A paused screen neither runs its command nor updates particles. With "popchildren" set, the
// first pending frame destroys the children and the command runs on a later frame. Returning right
// after the command skips the particle update for that frame. Particle systems with no live
// particles left are dropped.
bool GameWindow::OnTaskAnimate()
{
    if (m_paused)
        return true;
    if (m_commandPending && m_state == kCommandPending) {
        if (m_popChildren) {
            m_popChildren = false;
            DestroyAllChildren();
        } else {
            m_commandPending = false;
            OnCommand();
            // The command may close this screen: run a copy.
            str const command = m_command;
            if (TScript* script = nbWindowScript())
                script->DoLuaString(command, -1, 0);
            return true;
        }
    }
    int const delta = nbFrameDelta();
    for (auto it = m_particles.begin(); it != m_particles.end();) {
        it->first->Update(delta);
        if (it->first->GetParticleCount() == 0)
            it = m_particles.erase(it);
        else
            ++it;
    }
    return true;
}

namespace {

// The first screen below the window, depth first.
GameWindow* FirstScreen(TWindow* window)
{
    // Pre-order walk: a child's own subtree is searched before that child's next sibling.
    for (TWindow* child : window->GetChildren()) {
        if (child->IsKindOf(GameWindow::ClassId()))
            return static_cast<GameWindow*>(child);
        if (GameWindow* found = FirstScreen(child))
            return found;
    }
    return nullptr;
}

}  // namespace

// A window named "gamewindow" that is a GameWindow wins; otherwise the first screen found depth
// first is used.
GameWindow* GameWindow::ScreenUnder(TWindow* top)
{
    TWindow* named = top->GetChildWindow(str("gamewindow"), -1);
    if (named && named->IsKindOf(ClassId()))
        return static_cast<GameWindow*>(named);
    return FirstScreen(top);
}

// Passes the live particles on to the screen under the new top modal, unless that modal is a
// TScreen, there are no particles, or the screen found is this one. This screen keeps its own
// shared pointers until it is destroyed.
void GameWindow::OnParentModalPopped()
{
    TWindowManager* manager = TWindowManager::GetInstance();
    TModalWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    if (!top || top->IsKindOf(TScreen::ClassId()) || m_particles.empty())
        return;
    GameWindow* screen = ScreenUnder(top);
    if (!screen) {
        LogError("Cannot find gamewindow!", str(__FILE__), __LINE__, false);
        return;
    }
    if (screen == this)
        return;
    for (auto const& entry : m_particles)
        screen->AdoptParticles(entry.first, entry.second);
}

// The same alpha feeds both the scrim and the fade quad.
float GameWindow::GetFadeAlpha() const { return m_scrim->mDrawSpec.mAlpha; }

void GameWindow::DrawQuad(float alpha) { nbDrawScreenQuad(alpha); }

// Begin2d reports whether this call opened 2D mode, and End2d runs only in that case. Negative
// rectangle edges are clamped to 0 before the unsigned cast. A textured scrim is drawn with a
// default draw spec; otherwise a quad is drawn at the current alpha.
void GameWindow::Draw()
{
    if (!m_scrimOn)
        return;
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer)
        return;
    bool const opened = renderer->Begin2d();
    if (m_clipToScrimRect)
        renderer->PushClippingRectangle(TURect{static_cast<unsigned int>(m_scrimRect.left < 0 ? 0 : m_scrimRect.left),
                                               static_cast<unsigned int>(m_scrimRect.top < 0 ? 0 : m_scrimRect.top),
                                               static_cast<unsigned int>(m_scrimRect.right < 0 ? 0 : m_scrimRect.right),
                                               static_cast<unsigned int>(m_scrimRect.bottom < 0 ? 0 : m_scrimRect.bottom)});
    if (m_scrim->mTexture)
        m_scrim->Draw(TDrawSpec());
    else
        DrawQuad(m_scrim->mDrawSpec.mAlpha);
    if (opened)
        renderer->End2d();
    if (m_clipToScrimRect)
        renderer->PopClippingRectangle();
}

// Runs after the children are drawn, so the fade covers them. The quad is skipped when the alpha
// rounds to 0 in 8 bits, for example 0.003 gives 0.765, which truncates to 0. Particles are drawn
// even when no fade is on.
void GameWindow::PostDraw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer)
        return;
    bool const opened = renderer->Begin2d();
    float const alpha = m_scrim->mDrawSpec.mAlpha;
    if (m_fadeOn && static_cast<unsigned char>(255.0f * alpha) != 0)
        DrawQuad(alpha);
    for (auto const& entry : m_particles)
        entry.first->Draw(TVec3(0, 0, 0));
    if (opened)
        renderer->End2d();
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// Each entry gives a type name, its base type (null here), a description and its keys.
nbDescriptionSchemaRegistrar const s_windowKeys({"Window", nullptr, "The keys every window reads, whatever its type (the engine's window layout).",
        {{"name", TKeyKind::String, false, "its name, by which scripts and other windows find it"},
         {"x", TKeyKind::Number, false, "its left edge in its parent, pixels"},
         {"y", TKeyKind::Number, false, "its top edge in its parent, pixels"},
         {"w", TKeyKind::Number, false, "its width, pixels"},
         {"h", TKeyKind::Number, false, "its height, pixels"},
         {"fit", TKeyKind::Boolean, false, "it takes its parent's size"},
         {"align", TKeyKind::Number, false, "alignment flags in its parent"},
         {"[]", TKeyKind::Function, false, "its child windows and style commands, in order"}}});

nbDescriptionSchemaRegistrar const s_textKeys({"Text.engine", "Window", "The keys of the engine's text under every window with a label.",
        {{"label", TKeyKind::String, false, "its text, or a string-table name"},
         {"font", TKeyKind::Table, false, "its font: file, size, colour"},
         {"flags", TKeyKind::Number, false, "text alignment flags"},
         {"defflags", TKeyKind::Number, false, "alignment flags when \"flags\" is not given"},
         {"padding", TKeyKind::Number, false, "space round the text, pixels"},
         {"rotation", TKeyKind::Number, false, "the text's turn, degrees"},
         {"rotationAlign", TKeyKind::Number, false, "what the turn keeps in place"},
         {"rotationOriginX", TKeyKind::Number, false, "the turning point, pixels"},
         {"rotationOriginY", TKeyKind::Number, false, "the turning point, pixels"}}});

// These keys match those read by Init and PostChildrenInit; their defaults live in Init.
nbDescriptionSchemaRegistrar const s_gameWindowKeys({"GameWindow", "Window", "A screen: a window that fades in and out, with an optional scrim and music.",
        {{"scrimalpha", TKeyKind::Number, false, "the scrim's opacity, 0 to 1"},
         {"scrimtime", TKeyKind::Number, false, "the scrim's fade, ms"},
         {"fadetime", TKeyKind::Number, false, "the screen's fade in and out, ms"},
         {"musicfadetime", TKeyKind::Number, false, "the music's fade, ms"},
         {"pausemusiconpause", TKeyKind::Boolean, false, "its music pauses while the game is paused"},
         {"popchildren", TKeyKind::Boolean, false, "its children leave with it"},
         {"skipintro", TKeyKind::Boolean, false, "it appears at once, without its fade"},
         {"scrim", TKeyKind::Boolean, false, "a scrim darkens what lies under it"},
         {"scrimimage", TKeyKind::String, false, "the scrim's picture, a file name"},
         {"scrimtop", TKeyKind::Number, false, "the scrim's rectangle, pixels"},
         {"scrimleft", TKeyKind::Number, false, "the scrim's rectangle, pixels"},
         {"scrimbottom", TKeyKind::Number, false, "the scrim's rectangle, pixels"},
         {"scrimright", TKeyKind::Number, false, "the scrim's rectangle, pixels"},
         {"fade", TKeyKind::Boolean, false, "it fades in"},
         {"music", TKeyKind::String, false, "the music it plays, a sound name"}}});

}  // namespace
