// GameSettings: what the game's start-up, main loop and player progress ask
// of the framework's settings and profiles: the current player's blobs, the
// global values, the local high scores, the mouse and full-screen state and
// the named windows. StoreSettings serves it over the engine's preference
// and high-score stores until the framework's Settings takes its place.
#pragma once

#include <map>

#include "framework/singleton.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"

class TNbHiscores;
class TPrefs;
class TWindow;

class GameSettings {
public:
    static constexpr char const* ms_prefNamePlayerData = "playerdata";

    virtual ~GameSettings() {}

    // The instance Main made; null before and after.
    static GameSettings* Get();

    // Blobs of the current player ("curuser"); an empty name means
    // "playerdata". GetPlayerData: 0 after a copy or without a user slot,
    // the stored size for a null or short buffer, -1 when absent.
    virtual int GetPlayerData(void* buffer, unsigned int size, str const& name) = 0;
    virtual void SetPlayerData(void const* buffer, unsigned int size, str const& name) = 0;
    // Clears the blob to the single byte 0.
    virtual void DeletePlayerData(str name) = 0;
    virtual unsigned int GetNumUsers() = 0;
    virtual int GetGlobalInt(str const& name, int defaultValue) = 0;
    virtual void SetGlobalInt(str const& name, int value) = 0;

    // High scores: the current player's row in local table 1 (0 without
    // one), the current player's name, and the store itself.
    virtual int GetCurrentScore() = 0;
    virtual str GetCurrentUserName() = 0;
    virtual TNbHiscores* GetHiscores() = 0;

    // Start-up: the saved display mode and the volume groups 1000 and 1001.
    virtual void InitGameSettings() = 0;
    // Mouse and display state that follows the main loop's events.
    virtual void MouseDown() = 0;
    virtual void MouseMove(TPoint const& point) = 0;
    virtual void MouseLeave() = 0;
    virtual void UpdateFullScreen() = 0;

    // Public state game code reads directly.
    bool m_mouseDown = false;
    TPoint m_mousePosition;
    std::map<str, TWindow*> m_windowMap; // not owned
};

class StoreSettings : public GameSettings, public Singleton<StoreSettings> {
public:
    StoreSettings();
    ~StoreSettings() override;

    int GetPlayerData(void* buffer, unsigned int size, str const& name) override;
    void SetPlayerData(void const* buffer, unsigned int size, str const& name) override;
    void DeletePlayerData(str name) override;
    unsigned int GetNumUsers() override;
    int GetGlobalInt(str const& name, int defaultValue) override;
    void SetGlobalInt(str const& name, int value) override;
    int GetCurrentScore() override;
    str GetCurrentUserName() override;
    TNbHiscores* GetHiscores() override { return m_hiscores; }
    void InitGameSettings() override;
    void MouseDown() override;
    void MouseMove(TPoint const& point) override;
    void MouseLeave() override;
    void UpdateFullScreen() override;

    TPrefs* GetPrefs() { return m_prefs; }
    bool m_pointerInWindow = true;

private:
    int CurrentUser();
    static str BlobName(str const& name);

    TPrefs* m_prefs = nullptr;
    TNbHiscores* m_hiscores = nullptr;
};
