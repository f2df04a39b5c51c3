/*
 * Thin wrappers that route HUD sound work to the audio manager singleton. Id 0 means no sound, and
 * a missing manager means there is nothing to do. Callers can therefore store and pass ids without
 * checking either case.
 */
#include "game/play/hudmotion.h"

#include "framework/audio/audiomanager.h"
#include "nblib/script/luaobject.h"

unsigned int nbHudAddSound(TLuaTable const& table, char const* key)
{
    str const name = table.GetString(key, str());
    AudioManager* audio = AudioManager::m_instance;
    if (name.length() == 0 || !audio)
        return 0;
    return audio->Add(name, false);
}

void nbHudPlaySound(unsigned int id)
{
    if (AudioManager* audio = AudioManager::m_instance; audio && id != 0)
        audio->Play(id);
}

void nbHudPauseSound(unsigned int id)
{
    if (AudioManager* audio = AudioManager::m_instance; audio && id != 0)
        audio->Pause(id);
}

void nbHudResumeSound(unsigned int id)
{
    if (AudioManager* audio = AudioManager::m_instance; audio && id != 0)
        audio->Resume(id);
}

void nbHudDeleteSound(unsigned int id)
{
    if (AudioManager* audio = AudioManager::m_instance; audio && id != 0)
        audio->Delete(id, false);
}
