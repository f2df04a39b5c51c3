/*
 * Plays, through the audio manager, one randomly chosen listed sound after a countdown. Play arms
 * the countdown and Update lowers it by the caller's elapsed ms. At zero, PlaySound loads the ids
 * and starts a drawn sound with a record holding the effect's own callback. On completion, a
 * looping effect re-arms with the plain delay; otherwise the caller's callback hears the end once.
 * Release balances every Add, including from the destructor.
 */
#include "framework/audio/soundeffect.h"

#include <cmath>

#include "framework/audio/audiomanager.h"
#include "framework/core/logerror.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

AudioManager* Audio() { return AudioManager::m_instance; }

unsigned int Milliseconds(TLuaTable* table, char const* key)
{
    // This is reached only after the constructor's null check, so table is never null here.
    double const value = table->GetNumber(key, 0.0);
    // The countdown is an int: longer waits are cut to what it holds.
    return value > 0.0 ? unsigned(std::min(value, 1073741823.0)) : 0u;
}

}  // namespace

void SoundEffect::SoundCallBack::OnComplete(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> sound)
{
    m_effect->SoundComplete(instance, sound);
}

SoundEffect::SoundEffect(TLuaTable* table)
{
    if (!table) {
        LogError("ERROR: No sound files for SoundEffect", str(__FILE__), __LINE__, true);
        return;
    }
    m_loop = table->GetBoolean("loop", false);
    m_name = table->GetString("name", str());
    m_delay = Milliseconds(table, "delay");
    m_initialDelay = Milliseconds(table, "initialdelay");
    TLuaTable* sounds = table->GetTable("sounds");
    if (!sounds) {
        LogError("ERROR: No sound files for SoundEffect", str(__FILE__), __LINE__, true);
        return;
    }
    m_callback = std::make_shared<SoundCallBack>(this);
    int const group = int(table->GetNumber("groupid", 0.0));
    for (int i = 1, n = sounds->GetSize(); i <= n; ++i) {
        str name = sounds->GetString(double(i), str());
        // Joined to earlier options without a separator, which the audio
        // manager's option reading accepts.
        if (group != 0)
            name += str::getFormatted(name.find('?') != str::npos ? "group=%d" : "?group=%d", group);
        // A group of 4 turns "a" into "a?group=4" and turns "a?b" into "a?bgroup=4".
        m_soundNames.push_back(name);
    }
    delete sounds;
}

SoundEffect::~SoundEffect()
{
    Release();
    // A record still holding the callback forgets it here.
    m_callback.reset();
}

std::shared_ptr<SoundEffect> SoundEffect::Create(TLuaTable* table)
{
    return std::make_shared<SoundEffect>(table);
}

void SoundEffect::Play(TSoundCallBack* callback)
{
    // Both delays are capped in Milliseconds, so their sum fits the int countdown. A looping
    // replay later uses m_delay alone.
    m_countdown = int(m_delay + m_initialDelay);
    m_callerCallback = callback;
}

void SoundEffect::Update(unsigned int elapsed)
{
    if (m_countdown < 0)
        return;
    // With 30 ms left and 50 elapsed, the countdown becomes -1 and the sound starts. With 80 ms
    // left and 50 elapsed, it drops to 30.
    if (unsigned(m_countdown) <= elapsed) {
        m_countdown = -1;
        PlaySound();
    } else {
        m_countdown -= int(elapsed);
    }
}

void SoundEffect::Stop()
{
    AudioManager* audio = Audio();
    if (audio && CurrentSound())
        audio->Stop(CurrentSound());
    // An index past the end makes CurrentSound 0, so Pause and Resume do nothing until the next
    // draw.
    m_current = m_ids.size();
    // A stopped effect does not start later from a countdown still running.
    m_countdown = -1;
}

void SoundEffect::Pause()
{
    AudioManager* audio = Audio();
    if (audio && CurrentSound())
        audio->Pause(CurrentSound());
}

void SoundEffect::Resume()
{
    AudioManager* audio = Audio();
    if (audio && CurrentSound())
        audio->Resume(CurrentSound());
}

void SoundEffect::Load()
{
    AudioManager* audio = Audio();
    if (!audio || !m_ids.empty())
        return;
    for (str const& name : m_soundNames)
        m_ids.push_back(audio->Add(name, false));
    m_current = m_ids.size();
}

void SoundEffect::Release()
{
    for (unsigned int id : m_ids)
        AudioManager::Release(id);
    m_ids.clear();
    m_current = 0;
}

void SoundEffect::PlaySound()
{
    Load();
    AudioManager* audio = Audio();
    if (!audio || m_ids.empty())
        return;
    // A uniform draw from 0 to n - 1 on the 53-bit fraction of two outputs.
    unsigned int const a = m_random.Rand32();
    unsigned int const b = m_random.Rand32();
    double const fraction = (double(a >> 5) * 67108864.0 + double(b >> 6)) * (1.0 / 9007199254740992.0);
    // With three ids, a fraction of 0.7 gives 2.1, which truncates to index 2. The clamp below
    // keeps a product that rounds up to n on the last index.
    size_t index = size_t(fraction * double(m_ids.size()));
    if (index >= m_ids.size())
        index = m_ids.size() - 1;
    m_current = index;
    // The record gets the effect's own callback rather than the caller's, so SoundComplete chooses
    // between re-arming and passing the end on.
    audio->Play(m_ids[index], new SoundPlayData(false, m_callback.get(), 0));
}

void SoundEffect::SoundComplete(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> sound)
{
    if (m_loop) {
        m_countdown = int(m_delay);
        return;
    }
    // The callback is cleared before the call, so a callback that calls Play again keeps the new
    // one it sets.
    if (TSoundCallBack* callback = m_callerCallback) {
        m_callerCallback = nullptr;
        callback->OnComplete(instance, sound);
    }
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_soundEffectKeys({"SoundEffect", nullptr, "A scripted sound effect: one of its sounds, again and again.",
        {{"name", TKeyKind::String, false, "its name, by which events find it"},
         {"sounds", TKeyKind::Table, true, "sound names of audio/snd.txt, one chosen each time, a list of strings"},
         {"loop", TKeyKind::Boolean, false, "it plays again after each sound"},
         {"delay", TKeyKind::Number, false, "the pause between two sounds, ms"},
         {"initialdelay", TKeyKind::Number, false, "the pause before the first sound, ms"},
         {"groupid", TKeyKind::Number, false, "its volume group"}}});

}  // namespace
