// framework/core: the framework's singletons (singleton.h) and the 16 ms tick
// that drives them (this file), callbacks, the error log, settings and
// profiles, the framework's small utilities and script-number readers.
//
// WindowManager: the framework's heartbeat, a 16 ms task of the platform.
// Each tick advances the frame time, pauses animation and sound while the
// application is in the background (and resumes them when it comes back),
// re-creates lost textures, invalidates the screen, lets the windows of the
// top dialog animate and updates the framework singletons that have work.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/core/singleton.h"
#include "nblib/script/luabind.h"
#include "nblib/script/task.h"
#include "nblib/window/window.h"

class WindowManager : public TAnimTask, public Singleton<WindowManager> {
public:
    using SingletonUpdate = Singleton<WindowManager>::SingletonUpdate;

    // Visits windows to run their OnTaskAnimate, parents before children.
    class WindowUpdate : public TWindowSpider {
    public:
        bool Process(TWindow* window) override;
    };
    // Visits windows to let screens re-create their textures.
    class CreateTextures : public TWindowSpider {
    public:
        bool Process(TWindow* window) override;
    };
    // Run by the platform when textures were lost.
    class TextureRefreshListener : public TTask {
    public:
        bool DoTask() override;
    };

    // What the tick needs of the screen base class, which joins the
    // framework later: true when the window is a screen whose textures could
    // not be made again. Null: nothing.
    static inline bool (*ms_createTexturesFailed)(TWindow* window) = nullptr;

    // Scheduled every 16 ms on the platform timer, counted from the start of
    // each run, without catching up. Registers "GetFocus" in the window
    // script and hands the texture refresh listener to the platform.
    WindowManager();
    ~WindowManager() override;

    // One tick; always true.
    bool Animate() override;

    // True unless the tick has paused the game for the background.
    bool GetFocus() { return !m_pausedForBackground; }
    // Sets the idle flag of the singleton's update-list entry; nothing when
    // it has none.
    void SetSingletonState(SingletonBase* singleton, bool idle);
    // Appends an entry for the singleton (the update list owns its entries).
    void AddToUpdateList(SingletonBase* singleton, bool idle);

    bool IsForegroundNow() const { return m_foreground; }
    bool IsPausedForBackground() const { return m_pausedForBackground; }

    // The singletons the tick updates, in order of entry; entries owned.
    std::vector<SingletonUpdate*> m_updateList;
    // Screens' textures must be made again on the next foreground tick.
    bool m_texturesLost = false;

    // Whether the application is in front: the window system's host (the
    // platform's flag, or a test's stand-in), else the platform's.
    static bool ReadForeground();

private:
    WindowUpdate m_windowUpdate;
    CreateTextures m_createTextures;
    // Owned by the platform's listener list while the platform lives.
    TextureRefreshListener* m_textureRefreshListener = nullptr;
    bool m_pausedForBackground = false;
    bool m_foreground = true;
    // "GetFocus": removed when the tick goes, which is before the window
    // script's state; a copy a script kept then does nothing.
    TLuaBindings m_bindings;
};
