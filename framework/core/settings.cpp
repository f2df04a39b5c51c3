/*
 * Settings is implemented over a SettingsHost and two stores it owns: TPrefs for saved values and
 * TNbHiscores for scores and medals. The last argument of each prefs call picks a player slot,
 * where -1 means the values shared by all players. Whenever the current player changes, the score
 * store is told that player's name. The constructor binds the script functions, picks the saved
 * current player and asks the host for pointer reports, and the destructor undoes these. Mouse and
 * pointer events set m_pointerInWindow, and ApplyCursorRule and ShowCursorOS decide from it and
 * the saved option whether the system pointer shows.
 */
#include "framework/core/settings.h"

#include <cstring>

#include "framework/audio/audiomanager.h"
#include "framework/core/logerror.h"
#include "framework/core/windowmanager.h"
#include "nblib/render/texture.h"
#include "nblib/script/script.h"
#include "nblib/sound/soundmanager.h"
#include "nblib/store/hiscore.h"
#include "nblib/store/prefs.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"

namespace {

// Keys into TPrefs. curuser, fullscreen, cursorosuse and the two levels are read at slot -1; name
// and gamemode are read per player.
char const kCurUser[] = "curuser";
char const kFullscreen[] = "fullscreen";
char const kCursorOSUse[] = "cursorosuse";
char const kSoundLevel[] = "soundlevel";
char const kMusicLevel[] = "musiclevel";
char const kName[] = "name";
char const kGameMode[] = "gamemode";

// True when a player other than except has exactly this name.
bool IsNameOfAnotherUser(Settings& settings, str const& name, unsigned int except)
{
    // The except slot is skipped. CreateNewUser passes the slot about to be filled, so every
    // existing player is compared, and names must match exactly.
    for (unsigned int i = 0, n = settings.GetNumUsers(); i < n; ++i)
        if (i != except && settings.GetUserName(i) == name)
            return true;
    return false;
}

TScript* WindowScript()
{
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScriptLink* link = manager ? manager->GetScript() : nullptr;
    return link ? link->GetScript() : nullptr;
}

}  // namespace

// ---- The platform's side ----

void SettingsHost::ShowSystemCursor(bool show)
{
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->ShowSystemCursor(show);
}

void SettingsHost::WarpSystemCursor(TPoint const& point)
{
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->WarpCursor(point);
}

bool SettingsHost::SetPointerListener(TPointerListener* listener)
{
    // False when there is no platform; the constructor then logs and never unregisters.
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform)
        return false;
    platform->SetPointerListener(listener);
    return true;
}

bool SettingsHost::IsForeground()
{
    return WindowManager::ReadForeground();
}

bool SettingsHost::IsFullscreen()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform && platform->IsFullscreen();
}

bool SettingsHost::SetFullscreen(bool fullscreen)
{
    TPlatform* platform = TPlatform::GetInstance();
    // False when there is no platform or it refuses the change, in which case ToggleFullScreen
    // saves nothing.
    return platform && platform->SetFullscreen(fullscreen);
}

void SettingsHost::SetDisplay(unsigned int width, unsigned int height, bool fullscreen)
{
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->SetDisplay(width, height, fullscreen);
}

void SettingsHost::SetCursor(std::shared_ptr<TTexture> const& image, TPoint hotSpot, bool hardware)
{
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->SetCursor(image, hotSpot, hardware);
}

void SettingsHost::ShowCursor(bool show)
{
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->ShowCursor(show);
}

void SettingsHost::SetMasterVolume(float volume)
{
    TPlatform* platform = TPlatform::GetInstance();
    if (TSoundManager* sound = platform ? platform->GetSoundManager() : nullptr)
        sound->SetVolume(volume);
}

void SettingsHost::AddGroupVolume(int parentId, int id, float level)
{
    if (AudioManager* audio = AudioManager::m_instance)
        audio->AddGroupVolume(parentId, id, level);
}

// ---- Settings ----

Settings::Settings(SettingsHost* host) : m_host(host ? host : &m_defaultHost)
{
    m_mouseDown = false;
    m_pointerInWindow = true;
    // Both stores are owned here and deleted in the destructor.
    m_prefs = new TPrefs(true);
    m_hiscores = new TNbHiscores(true);

    // With no window script, no script functions are bound and only C++ can call these.
    if (TScript* script = WindowScript()) {
        lua_State* L = script->GetState();
        m_bindings.Register(L, "CreateNewUser", this, &Settings::CreateNewUser);
        m_bindings.Register(L, "GetCurrentUserName", this, &Settings::GetCurrentUserName);
        m_bindings.Register(L, "SetCurrentUser", this, &Settings::ScriptSetCurrentUser);
        m_bindings.Register(L, "GetNumUsers", this, &Settings::GetNumUsers);
        m_bindings.Register(L, "DeleteUser", this, &Settings::ScriptDeleteUser);
        m_bindings.Register(L, "IsUserNameInUse", this, &Settings::IsUserNameInUse);
        m_bindings.Register(L, "ToggleFullScreen", this, &Settings::ToggleFullScreen);
        m_bindings.Register(L, "IsFullScreen", this, &Settings::IsFullScreen);
        m_bindings.Register(L, "DeletePlayerData", this, &Settings::DeletePlayerData);
        m_bindings.Register(L, "HasPlayerData", this, &Settings::HasPlayerData);
        m_bindings.Register(L, "SetGameMode", this, &Settings::ScriptSetGameMode);
        m_bindings.Register(L, "GetGameMode", this, &Settings::GetGameMode);
        m_bindings.Register(L, "IsWindows", this, &Settings::IsWindows);
        m_bindings.Register(L, "IsUsingCursorOS", this, &Settings::IsUsingCursorOS);
        m_bindings.Register(L, "SetCursorOSuse", this, &Settings::SetCursorOSuse);
        m_bindings.Register(L, "GetGameVersion", this, &Settings::GetGameVersion);
        m_bindings.Register(L, "HasEarnedMedal", this, &Settings::HasEarnedMedal);
        m_bindings.Register(L, "GetCurrentScore", this, &Settings::GetCurrentScore);
    }

    // -1 (absent) is out of range as an unsigned index and selects nothing.
    SetCurrentUser(static_cast<unsigned int>(m_prefs->GetInt(str(kCurUser), -1, -1)));

    // m_listening records whether the destructor must clear the listener.
    m_listening = m_host->SetPointerListener(this);
    if (!m_listening)
        LogError(str::getFormatted("GetEventParameter Error: %d", -1).c_str(), str(__FILE__), __LINE__, false);
}

Settings::~Settings()
{
    // The listener is cleared and the bindings removed before the stores are deleted, so no
    // pointer report or script call can reach a deleted store.
    if (m_listening)
        m_host->SetPointerListener(nullptr);
    m_bindings.RemoveAll();
    delete m_prefs;
    m_prefs = nullptr;
    delete m_hiscores;
    m_hiscores = nullptr;
    m_cursorHardware.reset();
    m_cursorSoftware.reset();
    m_windowMap.clear();
    m_preloadedSounds.clear();
}

// ---- Players ----

int Settings::GetCurrentUser()
{
    return m_prefs->GetInt(str(kCurUser), -1, -1);
}

str Settings::GetCurrentUserName()
{
    // The slot defaults to 0, so with no current player this reads the first player's name.
    return m_prefs->GetStr(str(kName), str(), m_prefs->GetInt(str(kCurUser), 0, -1));
}

str Settings::GetUserName(unsigned int user)
{
    return m_prefs->GetStr(str(kName), str(), static_cast<int>(user));
}

unsigned int Settings::GetNumUsers()
{
    return m_prefs->GetNumUsers();
}

void Settings::SetCurrentUser(unsigned int user)
{
    // This also rejects the huge values that negative script indexes become, for example -1
    // becomes 4294967295.
    if (user >= GetNumUsers())
        return;
    m_prefs->SetInt(str(kCurUser), static_cast<int>(user), -1, true);
    m_hiscores->SetProperty(TNbHiscores::kCurrentPlayer, GetUserName(user));
}

void Settings::CreateNewUser(str name)
{
    unsigned int const n = GetNumUsers();
    // Once 1024 players exist, the request is ignored without a report.
    if (n >= kMaxUsers)
        return;
    // Rows a deleted player of this name left (older files kept them) are
    // not the new player's best time.
    if (name.length() > 0 && !IsNameOfAnotherUser(*this, name, n))
        m_hiscores->ClearPlayerData(name);
    {
        // The name, the mode and the current index reach the file in one save.
        TPrefsSaveHold hold(m_prefs);
        // Slot n is one past the last player. SetCurrentUser checks n against GetNumUsers, so it
        // has to run after the name is written to slot n.
        m_prefs->SetStr(str(kName), name, static_cast<int>(n), true);
        // Mode 1 matches the default that GetGameMode reads.
        m_prefs->SetInt(str(kGameMode), 1, static_cast<int>(n), true);
        SetCurrentUser(n);
    }
    if (name.length() > 0)
        m_hiscores->KeepScore(0, true, "");
}

bool Settings::IsUserNameInUse(str name)
{
    // The comparison ignores case, so "Anna" finds "anna", unlike the exact match of
    // IsNameOfAnotherUser.
    name.downcase();
    for (unsigned int i = GetNumUsers(); i-- > 0;) {
        str other = GetUserName(i);
        other.downcase();
        if (other == name)
            return true;
    }
    return false;
}

void Settings::DeleteUser(unsigned int user)
{
    if (user >= GetNumUsers())
        return;
    str const name = GetUserName(user);
    // The player's rows go first: a stop between the two files leaves the
    // player without a best time, never a best time without its player
    // that a namesake would take over. A row of another player of the very
    // same name stays.
    if (name.length() > 0 && !IsNameOfAnotherUser(*this, name, user))
        m_hiscores->ClearPlayerData(name);

    // Absent reads as -1, the largest index: it always moves down.
    unsigned int const current = static_cast<unsigned int>(m_prefs->GetInt(str(kCurUser), -1, -1));
    // The slots and the current index reach the file in one save: a player
    // deleted stays deleted after a restart, and the index never points
    // past the players or at another one.
    {
        TPrefsSaveHold hold(m_prefs);
        m_prefs->DeleteUser(user);
        m_prefs->SavePrefs();
        // Worked example with players 0 to 3: if current is 2, deleting 1 or 2 makes it 1, and
        // deleting 3 leaves it at 2. If current is 0, it stays 0 and now names the next player, or
        // nobody if none are left.
        if (current >= user && current != 0)
            SetCurrentUser(current - 1);
    }
    // The index may not have moved while the player under it changed: the
    // score store hears who is current now.
    int const now = GetCurrentUser();
    // The index can be past the end, for example 0 after the last player goes, and then the store
    // gets an empty name.
    bool const known = now >= 0 && static_cast<unsigned int>(now) < GetNumUsers();
    m_hiscores->SetProperty(TNbHiscores::kCurrentPlayer, known ? GetUserName(static_cast<unsigned int>(now)) : str());
}

void Settings::SetGameMode(int mode, str modeName)
{
    // With no current player, GetCurrentUser returns -1, so the mode is written to the shared
    // slot.
    m_prefs->SetInt(str(kGameMode), mode, GetCurrentUser(), true);
    m_hiscores->SetProperty(TNbHiscores::kCurrentScoreMode, modeName);
}

int Settings::GetGameMode()
{
    return m_prefs->GetInt(str(kGameMode), 1, GetCurrentUser());
}

void Settings::ScriptSetCurrentUser(int user)
{
    // A negative script value wraps to a huge index, which SetCurrentUser ignores. DeleteUser
    // treats its argument the same way.
    SetCurrentUser(static_cast<unsigned int>(user));
}

void Settings::ScriptDeleteUser(int user)
{
    DeleteUser(static_cast<unsigned int>(user));
}

void Settings::ScriptSetGameMode(int mode, str modeName)
{
    SetGameMode(mode, modeName);
}

// ---- Blobs ----

str Settings::BlobName(str const& name)
{
    // For example, "" becomes "playerdata" and "level3" stays "level3".
    return name.length() > 0 ? name : str(ms_prefNamePlayerData);
}

int Settings::GetPlayerData(void* buffer, unsigned int size, str const& name)
{
    return m_prefs->GetBinary(BlobName(name), buffer, size, GetCurrentUser());
}

void Settings::SetPlayerData(void const* buffer, unsigned int size, str const& name)
{
    m_prefs->SetBinary(BlobName(name), buffer, size, GetCurrentUser(), true);
}

void Settings::DeletePlayerData(str name)
{
    // Clearing writes one zero byte rather than removing the entry, and HasPlayerData's size > 1
    // test reads that as no data.
    unsigned char const cleared = 0;
    m_prefs->SetBinary(BlobName(name), &cleared, 1, GetCurrentUser(), true);
}

// Absent (-1) and cleared (1) are no data; so is 0, which the store answers
// for a player slot that does not exist (or an empty value), where a read
// would copy nothing.
bool Settings::HasPlayerData(str name)
{
    // A null buffer of size 0 only asks for the stored size.
    int const size = m_prefs->GetBinary(BlobName(name), nullptr, 0, GetCurrentUser());
    return size > 1;
}

// ---- Global values ----

int Settings::GetGlobalInt(str const& name, int defaultValue)
{
    return m_prefs->GetInt(name, defaultValue, -1);
}

void Settings::SetGlobalInt(str const& name, int value)
{
    m_prefs->SetInt(name, value, -1, true);
}

// ---- High scores ----

int Settings::GetCurrentScore()
{
    str const player = GetCurrentUserName();
    int const count = m_hiscores->GetScoreCount(true);
    // The first row whose name equals the current player's name gives the score; 0 when there is
    // none.
    for (int i = 0; i < count; ++i) {
        int rank = 0, score = 0;
        bool isLocal = false;
        char name[64] = {};
        if (!m_hiscores->GetScore(true, i, &rank, name, sizeof name, &isLocal, &score, nullptr, 0))
            continue;
        if (str(name) == player)
            return score;
    }
    return 0;
}

bool Settings::HasEarnedMedal(str name)
{
    // Medals are found by exact name among the earned ones.
    int const count = m_hiscores->GetNumMedalsEarned();
    for (int i = 0; i < count; ++i) {
        str medal, mode, data;
        TNbHiscores::EMedalType type = TNbHiscores::kGameMedal;
        if (m_hiscores->GetEarnedMedalInfo(i, &medal, &type, &mode, &data) && medal == name)
            return true;
    }
    return false;
}

// ---- Display ----

bool Settings::IsFullScreen()
{
    return m_host->IsFullscreen();
}

bool Settings::ToggleFullScreen()
{
    bool const fullscreen = !m_host->IsFullscreen();
    // The saved value changes only when the host accepted the switch.
    if (!m_host->SetFullscreen(fullscreen))
        return false;
    SetGlobalInt(str(kFullscreen), fullscreen ? 1 : 0);
    // This sets again the flag that MouseLeave cleared, so a later hide of the system pointer
    // takes effect.
    if (fullscreen)
        m_pointerInWindow = true;
    return true;
}

void Settings::UpdateFullScreen()
{
    // This records the host's current state without changing it.
    bool const fullscreen = m_host->IsFullscreen();
    SetGlobalInt(str(kFullscreen), fullscreen ? 1 : 0);
    if (fullscreen)
        m_pointerInWindow = true;
}

str Settings::GetGameVersion()
{
    return TPlatform::GetConfig(str(TPlatform::kGameVersion), str());
}

// ---- Cursor and mouse ----

// One call each way: a system that never reports the change must not hang
// the game.
void Settings::ShowCursorOS(bool show)
{
    // Showing always reaches the host. Hiding reaches it only while the pointer is in the window,
    // though m_cursorOSShown records the request either way.
    if (show) {
        m_host->ShowSystemCursor(true);
        m_cursorOSShown = true;
        return;
    }
    if (m_pointerInWindow)
        m_host->ShowSystemCursor(false);
    m_cursorOSShown = false;
}

void Settings::ApplyCursorRule()
{
    // The system pointer shows when the player chose it or when the game is not in the foreground.
    ShowCursorOS(m_useCursorOS || !m_host->IsForeground());
}

void Settings::MouseMove(TPoint const& point)
{
    m_mousePosition = point;
    ApplyCursorRule();
}

void Settings::MouseDown()
{
    m_mouseDown = true;
    ApplyCursorRule();
}

void Settings::MouseLeave()
{
    m_pointerInWindow = false;
    // The pointer stays shown until a move or press applies the rule again; PointerEntered only
    // sets the flag.
    ShowCursorOS(true);
}

void Settings::SetCursorOSuse(bool use)
{
    // The choice is saved and applied at once.
    SetGlobalInt(str(kCursorOSUse), use ? 1 : 0);
    m_useCursorOS = use;
    ShowCursorOS(use);
}

void Settings::SetCursorOSPosition(TPoint const& point)
{
    m_cursorOSPosition = point;
    m_host->WarpSystemCursor(point);
}

void Settings::PointerMoved(TPoint const& point)
{
    m_cursorOSPosition = point;
}

void Settings::PointerEntered()
{
    m_pointerInWindow = true;
}

// ---- Start-up, assets, exit ----

void Settings::InitGameSettings()
{
    // The size is always 800 by 600; fullscreen defaults to on when it was never saved.
    m_host->SetDisplay(800, 600, GetGlobalInt(str(kFullscreen), 1) == 1);

    m_cursorHardware = TTexture::Get(str(ms_stringCursorHardware), 0);
    m_cursorSoftware = TTexture::GetSimple(str(ms_stringCursorSoftware));
    // Both cursor images are needed; with either one missing, the engine's cursor is hidden.
    if (m_cursorHardware && m_cursorSoftware) {
        m_host->SetCursor(m_cursorSoftware, TPoint{0, 0}, false);
        m_host->SetCursor(m_cursorHardware, TPoint{0, 0}, true);
    } else {
        m_host->ShowCursor(false);
    }

    // Only a saved 1 turns the option on.
    m_useCursorOS = GetGlobalInt(str(kCursorOSUse), 0) == 1;
    ShowCursorOS(m_useCursorOS);

    m_host->SetMasterVolume(1.0f);
    // Levels are saved in thousandths, so the default of 750 becomes 0.75.
    m_host->AddGroupVolume(-1, 1000, static_cast<float>(GetGlobalInt(str(kSoundLevel), 750)) / 1000.0f);
    m_host->AddGroupVolume(-1, 1001, static_cast<float>(GetGlobalInt(str(kMusicLevel), 750)) / 1000.0f);
}

void Settings::AddAsset(str const& name, bool isSound)
{
    if (isSound) {
        // Sounds are preloaded only when an audio manager exists, and their ids are kept in
        // m_preloadedSounds.
        if (AudioManager* audio = AudioManager::m_instance)
            m_preloadedSounds.push_back(audio->Add(name, false));
        return;
    }
    m_preloadedAssets.AddAsset(name, nullptr, false);
}

void Settings::ExitGame()
{
    // The quit is posted as a script message, as in a fatal LogError, and nothing happens without
    // a window script.
    if (TScript* script = WindowScript())
        script->DoLuaString(str("PostMessage( CreateNamedMessage( kQuitNow, \"quit\" ) )"));
}
