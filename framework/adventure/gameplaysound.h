// GameplaySound: an ambient sound effect of a scene, playing while it is
// active. A one-shot effect turns its entity inactive once it has played.
#pragma once

#include <memory>

#include "framework/adventure/gameplayentity.h"
#include "nblib/sound/sound.h"

class SoundEffect;

class GameplaySound : public GameplayEntity {
public:
    // Hears the end of a non-looping effect's sound and clears the owner's
    // active bit.
    class SoundCallBack : public TSoundCallBack {
    public:
        explicit SoundCallBack(GameplaySound* owner) : m_owner(owner) {}
        void OnComplete(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> sound) override;
        GameplaySound* m_owner;
    };

    // The sound's own table: "depth", "name" and the sound effect's keys.
    // Built inactive.
    explicit GameplaySound(TLuaTable* table);
    ~GameplaySound();

    // Advances the effect's countdown while active.
    void Update(unsigned int elapsed) override;
    void Draw(TDrawSpec const& parent) override;
    void PostDraw(TDrawSpec const& parent) override;
    void Pause() override;
    void Resume() override;
    // Arms the effect (its start delay begins), then sets the active bit.
    void Activate(bool fade) override;
    // Stops the current sound, then clears the active bit.
    void Deactivate(bool fade) override;
    void LoadAssets() override;
    void ReleaseAssets() override;

    std::shared_ptr<SoundCallBack> m_callback;
    std::shared_ptr<SoundEffect> m_effect;
};
