/*
 * Drives the framework's 16 ms tick. The constructor schedules the task, binds "GetFocus" into the
 * window script and hands a texture-refresh listener to the platform. Each Animate call reads the
 * foreground state. On leaving the foreground it pauses transforms and audio once and posts a
 * background message. While in front it rebuilds lost textures, resumes what it paused,
 * invalidates the screen, walks the top modal window's tree and updates non-idle singletons. The
 * listener and CreateTextures only set m_texturesLost, which the next foreground tick consumes.
 */
#include "framework/core/windowmanager.h"

#include "framework/audio/audiomanager.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/transformmanager.h"
#include "nblib/platform/platform.h"
#include "nblib/script/message.h"
#include "nblib/script/script.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/screen.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"

namespace {

// Yields null when either the window manager or its script link is missing, so the caller tests a
// single pointer.
TScript* WindowScript(TWindowManager* manager)
{
    TWindowScriptLink* link = manager ? manager->GetScript() : nullptr;
    return link ? link->GetScript() : nullptr;
}

}  // namespace

bool WindowManager::WindowUpdate::Process(TWindow* window)
{
    // Animating before recursing makes parents run before children; handing this spider to
    // ForEachChild is what carries the visit through the whole subtree.
    window->OnTaskAnimate();
    window->ForEachChild(this, false);
    return true;
}

bool WindowManager::CreateTextures::Process(TWindow* window)
{
    if (!window)
        return true;
    // The check is optional and unset by default; a failure on any window marks textures lost
    // again, so a later foreground tick repeats the whole walk.
    if (ms_createTexturesFailed && ms_createTexturesFailed(window) && m_instance)
        m_instance->m_texturesLost = true;
    window->ForEachChild(this, false);
    return true;
}

bool WindowManager::TextureRefreshListener::DoTask()
{
    // Only flags the loss; the rebuild itself waits for the next foreground tick of Animate.
    if (m_instance)
        m_instance->m_texturesLost = true;
    return true;
}

WindowManager::WindowManager() : TAnimTask(nullptr)
{
    // Seeded here so GetFocus and IsForegroundNow hold a real value before the first tick.
    m_foreground = ReadForeground();
    Pause();
    SetDelay(16, true, true, false);
    if (TScript* script = WindowScript(TWindowManager::GetInstance()))
        m_bindings.Register(script->GetState(), "GetFocus", this, &WindowManager::GetFocus);
    if (TPlatform* platform = TPlatform::GetInstance()) {
        // Made only when a platform exists, which is why the destructor tests the pointer before
        // handing it back.
        m_textureRefreshListener = new TextureRefreshListener();
        platform->AdoptTextureRefreshListener(m_textureRefreshListener);
    }
}

WindowManager::~WindowManager()
{
    // The list owns only its entries; the singletons they point to are not deleted here.
    for (SingletonUpdate* entry : m_updateList)
        delete entry;
    m_updateList.clear();
    // Without the platform its list has already freed the listener.
    TPlatform* platform = TPlatform::GetInstance();
    // Deleted only when the platform hands it back through OrphanTextureRefreshListener; otherwise
    // it is left for the platform.
    if (m_textureRefreshListener && platform && platform->OrphanTextureRefreshListener(m_textureRefreshListener))
        delete m_textureRefreshListener;
}

bool WindowManager::ReadForeground()
{
    // The window host is the platform's flag, or a test's stand-in for it.
    if (TWindowManager* manager = TWindowManager::GetInstance())
        return manager->GetHost()->IsForeground();
    // With no window manager the platform decides; with neither, the application counts as in
    // front.
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->IsForeground() : true;
}

void WindowManager::SetSingletonState(SingletonBase* singleton, bool idle)
{
    // Only the first matching entry changes, so a singleton added twice keeps the flag of its
    // later entry.
    for (SingletonUpdate* entry : m_updateList) {
        if (entry->singleton == singleton) {
            entry->idle = idle;
            return;
        }
    }
}

void WindowManager::AddToUpdateList(SingletonBase* singleton, bool idle)
{
    // Duplicates are not checked: a singleton added twice is updated twice per tick.
    m_updateList.push_back(new SingletonUpdate{idle, singleton});
}

bool WindowManager::Animate()
{
    // Frame time advances before the foreground test, so it stays current even on background
    // ticks.
    if (DeltaTime* time = DeltaTime::m_instance)
        time->UpdateTime(GetTime());
    m_foreground = ReadForeground();
    TWindowManager* windows = TWindowManager::GetInstance();
    TransformManager* transforms = TransformManager::m_instance;

    if (!m_foreground) {
        // The pause work runs once per background stay; later background ticks return here and
        // skip textures, the screen, windows and singletons.
        if (m_pausedForBackground)
            return true;
        if (transforms)
            transforms->Pause();
        if (AudioManager* audio = AudioManager::m_instance)
            audio->PauseAM();
        m_pausedForBackground = true;
        if (windows)
            windows->PostWindowMessage(new TMessage(TMessage::kAppBackground, str()));
        return true;
    }

    // Cleared before the walk so a failing screen can set it again during it.
    if (m_texturesLost) {
        m_texturesLost = false;
        if (TScreen* root = windows ? windows->GetScreen() : nullptr)
            root->ForEachChild(&m_createTextures, false);
    }
    // Resumes only what a background tick paused; a plain foreground tick skips this.
    if (m_pausedForBackground) {
        m_pausedForBackground = false;
        if (transforms)
            transforms->Resume();
        if (AudioManager* audio = AudioManager::m_instance)
            audio->ResumeAM();
        if (windows)
            windows->PostWindowMessage(new TMessage(TMessage::kAppForeground, str()));
    }
    // While a rebuild has failed the screen is not invalidated, until a later walk succeeds.
    if (!m_texturesLost && windows)
        windows->InvalidateScreen();
    // Only the topmost modal window's tree is animated; windows beneath it are not visited this
    // tick.
    if (TModalWindow* top = windows ? windows->GetTopModalWindow() : nullptr)
        top->ForEachChild(&m_windowUpdate, false);
    // Entries may change their idle flag (not the list) while updating.
    for (size_t i = 0; i < m_updateList.size(); ++i)
        if (!m_updateList[i]->idle)
            m_updateList[i]->singleton->Update();
    return true;
}
