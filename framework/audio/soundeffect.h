// SoundEffect: plays one sound picked at random from a list, after a delay,
// once or over and over with a pause between plays. Scene objects and
// animated bitmaps use it for ambient and action sounds.
#pragma once

#include <memory>
#include <vector>

#include "nblib/base/random.h"
#include "nblib/base/str.h"
#include "nblib/sound/sound.h"

class TLuaTable;

class SoundEffect {
public:
    // Hears the end of each sound the effect plays.
    class SoundCallBack : public TSoundCallBack {
    public:
        explicit SoundCallBack(SoundEffect* effect) : m_effect(effect) {}
        void OnComplete(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> sound) override;
        SoundEffect* m_effect;
    };

    // Reads "sounds", "loop", "name", "delay", "initialdelay" and "groupid".
    // Without "sounds" it reports a fatal error and plays nothing.
    explicit SoundEffect(TLuaTable* table);
    ~SoundEffect();
    SoundEffect(SoundEffect const&) = delete;
    SoundEffect& operator=(SoundEffect const&) = delete;

    static std::shared_ptr<SoundEffect> Create(TLuaTable* table);

    // Arms the effect: after delay + initial delay ms a sound starts; the
    // callback (not owned; may be null) hears the end of a non-looping one.
    void Play(TSoundCallBack* callback);
    // Elapsed ms since the previous call.
    void Update(unsigned int elapsed);
    // Stops the current sound and any countdown to the next.
    void Stop();
    void Pause();
    void Resume();
    // Registers the sounds with the audio manager when none are yet.
    void Load();
    void Release();
    void SoundComplete(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> sound);

    str const& GetName() const { return m_name; }
    bool IsLooping() const { return m_loop; }
    int GetCountdown() const { return m_countdown; }
    std::vector<str> const& GetSoundNames() const { return m_soundNames; }
    std::vector<unsigned int> const& GetIds() const { return m_ids; }
    // The id of the sound now played; 0 when none.
    unsigned int CurrentSound() const { return m_current < m_ids.size() ? m_ids[m_current] : 0; }

private:
    void PlaySound();

    std::vector<str> m_soundNames;
    std::vector<unsigned int> m_ids;
    size_t m_current = 0;
    bool m_loop = false;
    str m_name;
    unsigned int m_delay = 0;
    int m_countdown = -1;
    unsigned int m_initialDelay = 0;
    std::shared_ptr<SoundCallBack> m_callback;
    TRandom m_random;
    TSoundCallBack* m_callerCallback = nullptr;
};
