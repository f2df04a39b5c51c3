#include "game/play/hudmotion.h"

#include "framework/adventure/gameplayinventory.h"
#include "framework/audio/audiomanager.h"
#include "framework/motion/transformmanager.h"
#include "nblib/script/luaobject.h"

unsigned int nbHudAnimate(TM_Transform& target, std::initializer_list<TM_Instruction*> instructions, HudDone done)
{
    return adventure::RunSet(target, instructions, done.function, done.context);
}

bool nbHudAppend(unsigned int queueId, std::initializer_list<TM_Instruction*> instructions)
{
    return adventure::AppendSet(queueId, instructions);
}

void nbHudStop(TM_Transform& target)
{
    adventure::Cancel(target);
}

void nbHudPause(TM_Transform& target)
{
    if (TransformManager* manager = TransformManager::m_instance)
        manager->Pause(&target);
}

void nbHudResume(TM_Transform& target)
{
    if (TransformManager* manager = TransformManager::m_instance)
        manager->Resume(&target);
}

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
