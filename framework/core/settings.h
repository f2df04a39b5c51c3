// Settings: the player's persistent choices and the player profiles. It owns
// the encrypted preference store and the local high-score store, keeps the
// current player, the players' names, game modes and progress blobs, applies
// the saved display, cursor and volume settings at start-up, follows the
// mouse for the game's own cursor and offers the profile and options screens
// their script functions.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "framework/core/singleton.h"
#include "nblib/assets/assetmap.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/platform/platform.h"
#include "nblib/script/luabind.h"

class TPrefs;
class TNbHiscores;
class TTexture;
class TWindow;

// What Settings asks of the platform and of the audio layer. The default
// forwards to the platform facade (and does nothing without one); tests put
// a recording one in its place.
class SettingsHost {
public:
    virtual ~SettingsHost() {}
    // The operating system's pointer: shown or hidden once per call, and
    // moved to a point in window coordinates.
    virtual void ShowSystemCursor(bool show);
    virtual void WarpSystemCursor(TPoint const& point);
    // Tells the listener of pointer motion and of the pointer entering the
    // window (null stops it); false when nothing can report them.
    virtual bool SetPointerListener(TPointerListener* listener);
    virtual bool IsForeground();
    virtual bool IsFullscreen();
    virtual bool SetFullscreen(bool fullscreen);
    virtual void SetDisplay(unsigned int width, unsigned int height, bool fullscreen);
    // The engine's own cursor image and whether the engine shows it.
    virtual void SetCursor(std::shared_ptr<TTexture> const& image, TPoint hotSpot, bool hardware);
    virtual void ShowCursor(bool show);
    virtual void SetMasterVolume(float volume);
    // A root volume group of the audio manager (nothing without one).
    virtual void AddGroupVolume(int parentId, int id, float level);
};

class Settings : public Singleton<Settings>, public TPointerListener {
public:
    static constexpr char const* ms_prefNamePlayerData = "playerdata";
    static constexpr char const* ms_stringCursorHardware = "cursor/pointer";
    static constexpr char const* ms_stringCursorSoftware = "cursor/pointer_soft";
    // Players are numbered 0 to kMaxUsers - 1.
    static constexpr unsigned int kMaxUsers = 1024;

    // The host is not owned; null uses the platform's.
    explicit Settings(SettingsHost* host = nullptr);
    ~Settings() override;

    // --- Players ---
    int GetCurrentUser();
    str GetCurrentUserName();
    str GetUserName(unsigned int user);
    unsigned int GetNumUsers();
    void SetCurrentUser(unsigned int user);
    void CreateNewUser(str name);
    bool IsUserNameInUse(str name);
    void DeleteUser(unsigned int user);
    void SetGameMode(int mode, str modeName);
    int GetGameMode();

    // --- Blobs of the current player (an empty name means "playerdata") ---
    int GetPlayerData(void* buffer, unsigned int size, str const& name);
    void SetPlayerData(void const* buffer, unsigned int size, str const& name);
    void DeletePlayerData(str name);
    bool HasPlayerData(str name);

    // --- Global values ---
    int GetGlobalInt(str const& name, int defaultValue);
    void SetGlobalInt(str const& name, int value);

    // --- High scores ---
    int GetCurrentScore();
    bool HasEarnedMedal(str name);

    // --- Display ---
    bool IsFullScreen();
    bool ToggleFullScreen();
    void UpdateFullScreen();
    bool IsWindows() { return false; }
    str GetGameVersion();

    // --- Cursor and mouse ---
    void ShowCursorOS(bool show);
    void MouseMove(TPoint const& point);
    void MouseDown();
    void MouseLeave();
    void SetCursorOSuse(bool use);
    bool IsUsingCursorOS() { return m_useCursorOS; }
    TPoint GetCursorOSPosition() const { return m_cursorOSPosition; }
    void SetCursorOSPosition(TPoint const& point);
    // The system's own pointer reports (in place of the mouse event handler).
    void PointerMoved(TPoint const& point) override;
    void PointerEntered() override;

    // --- Start-up, assets, exit ---
    void InitGameSettings();
    void AddAsset(str const& name, bool isSound);
    void ExitGame();

    SettingsHost* GetHost() { return m_host; }
    TPrefs* GetPrefs() { return m_prefs; }
    TNbHiscores* GetHiscores() { return m_hiscores; }

    // Public state that game code reads directly.
    bool m_mouseDown = false;
    bool m_pointerInWindow = true;
    TAssetMap m_preloadedAssets;
    std::vector<unsigned int> m_preloadedSounds;
    TPrefs* m_prefs = nullptr;
    TNbHiscores* m_hiscores = nullptr;
    TPoint m_mousePosition;
    // When the latest mouse event (button or move) happened, ms of the
    // platform timer as the event reports it.
    unsigned int m_mouseEventTime = 0;
    std::map<str, TWindow*> m_windowMap;  // not owned
    std::shared_ptr<TTexture> m_cursorHardware;
    std::shared_ptr<TTexture> m_cursorSoftware;
    bool m_cursorOSShown = true;
    bool m_useCursorOS = false;
    TPoint m_cursorOSPosition;

private:
    // The show-or-hide rule after a move or a press.
    void ApplyCursorRule();
    // The name a blob call means.
    static str BlobName(str const& name);
    // Script forms whose arguments need converting.
    void ScriptSetCurrentUser(int user);
    void ScriptDeleteUser(int user);
    void ScriptSetGameMode(int mode, str modeName);

    SettingsHost m_defaultHost;
    SettingsHost* m_host;
    bool m_listening = false;
    // The script functions: removed when Settings goes, which is before the
    // window script's state; a copy a script kept then does nothing.
    TLuaBindings m_bindings;
};
