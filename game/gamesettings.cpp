/*
 * StoreSettings answers GameSettings from two engine stores that it creates and deletes: a TPrefs
 * for per-user and global values, and a TNbHiscores for the local score table. Per-user reads and
 * writes go to the slot named by the global "curuser" value at the time of each call. Global
 * values go to slot -1 (kGlobal). The constructor points the score store at the current player.
 * InitGameSettings applies the saved display mode and volumes, and skips a missing platform or
 * audio manager. The mouse and full-screen calls only record state for game code to read.
 */
#include "game/gamesettings.h"

#include "framework/audiomanager.h"
#include "nblib/platform/platform.h"
#include "nblib/store/hiscore.h"
#include "nblib/store/prefs.h"

namespace {
// The prefs slot for values shared by every user, passed where other calls pass a user index.
constexpr int kGlobal = -1;
}

GameSettings* GameSettings::Get()
{
    // Returns the StoreSettings singleton's instance pointer, seen through its GameSettings base.
    return Singleton<StoreSettings>::m_instance;
}

StoreSettings::StoreSettings() : m_prefs(new TPrefs(true)), m_hiscores(new TNbHiscores(true))
{
    int const user = m_prefs->GetInt(str("curuser"), -1, kGlobal);
    // A negative or out-of-range "curuser" (say 3 when there are 3 users) leaves the score store's
    // current player unset by this constructor.
    if (user >= 0 && static_cast<unsigned int>(user) < GetNumUsers())
        m_hiscores->SetProperty(TNbHiscores::kCurrentPlayer, GetCurrentUserName());
}

StoreSettings::~StoreSettings()
{
    delete m_prefs;
    delete m_hiscores;
}

int StoreSettings::CurrentUser()
{
    return m_prefs->GetInt(str("curuser"), -1, kGlobal);
}

str StoreSettings::BlobName(str const& name)
{
    // An empty name selects the default blob "playerdata"; any other name is used as given.
    return name.length() ? name : str(ms_prefNamePlayerData);
}

int StoreSettings::GetPlayerData(void* buffer, unsigned int size, str const& name)
{
    // The user slot is read anew on each call, so a change of "curuser" takes effect at once. With
    // no "curuser" saved, CurrentUser gives -1, the same slot as kGlobal.
    return m_prefs->GetBinary(BlobName(name), buffer, size, CurrentUser());
}

void StoreSettings::SetPlayerData(void const* buffer, unsigned int size, str const& name)
{
    m_prefs->SetBinary(BlobName(name), buffer, size, CurrentUser(), true);
}

void StoreSettings::DeletePlayerData(str name)
{
    // Stores a one-byte zero blob in place of removing the entry.
    unsigned char const cleared = 0;
    SetPlayerData(&cleared, 1, name);
}

unsigned int StoreSettings::GetNumUsers()
{
    return m_prefs->GetNumUsers();
}

int StoreSettings::GetGlobalInt(str const& name, int defaultValue)
{
    return m_prefs->GetInt(name, defaultValue, kGlobal);
}

void StoreSettings::SetGlobalInt(str const& name, int value)
{
    m_prefs->SetInt(name, value, kGlobal, true);
}

str StoreSettings::GetCurrentUserName()
{
    int user = CurrentUser();
    // With no current user the name comes from slot 0, not from the global slot.
    return m_prefs->GetStr(str("name"), str(), user < 0 ? 0 : user);
}

int StoreSettings::GetCurrentScore()
{
    str const me = GetCurrentUserName();
    // Scans the local table (the true argument) in order and returns the score of the first row
    // whose name equals the current user's name. Returns 0 when no row matches or the table is
    // empty.
    int const count = m_hiscores->GetScoreCount(true);
    for (int i = 0; i < count; ++i) {
        int rank = 0;
        int score = 0;
        bool isLocal = false;
        char name[64] = {};
        if (m_hiscores->GetScore(true, i, &rank, name, sizeof name, &isLocal, &score, nullptr, 0) &&
            str(name) == me)
            return score;
    }
    return 0;
}

void StoreSettings::InitGameSettings()
{
    // Sets 800 x 600, in full screen unless "fullscreen" was saved as something other than 1.
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->SetDisplay(800, 600, GetGlobalInt(str("fullscreen"), 1) == 1);
    if (AudioManager* audio = Singleton<AudioManager>::m_instance) {
        // Saved levels are per mille: the default 750 gives 0.75 for sound group 1000 and for
        // music group 1001.
        audio->AddGroupVolume(-1, 1000, static_cast<float>(GetGlobalInt(str("soundlevel"), 750)) / 1000.0f);
        audio->AddGroupVolume(-1, 1001, static_cast<float>(GetGlobalInt(str("musiclevel"), 750)) / 1000.0f);
    }
}

void StoreSettings::MouseDown()
{
    m_mouseDown = true;
}

void StoreSettings::MouseMove(TPoint const& point)
{
    m_mousePosition = point;
}

void StoreSettings::MouseLeave()
{
    m_pointerInWindow = false;
}

void StoreSettings::UpdateFullScreen()
{
    TPlatform* platform = TPlatform::GetInstance();
    // Saves the platform's present mode, or 0 with no platform. Entering full screen also marks
    // the pointer as inside the window, a flag that MouseLeave clears.
    bool const full = platform && platform->IsFullscreen();
    SetGlobalInt(str("fullscreen"), full ? 1 : 0);
    if (full)
        m_pointerInWindow = true;
}
