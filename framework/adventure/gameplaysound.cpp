#include "framework/adventure/gameplaysound.h"

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"

void GameplaySound::SoundCallBack::OnComplete(std::shared_ptr<TSoundInstance>, std::shared_ptr<TSound>)
{
    m_owner->m_flags &= static_cast<unsigned char>(~kActive);
}

GameplaySound::GameplaySound(TLuaTable* table)
    : GameplayEntity(table, nullptr), m_callback(std::make_shared<SoundCallBack>(this)),
      m_effect(SoundEffect::Create(table))
{
}

// The effect goes first: it holds the callback by a plain pointer.
GameplaySound::~GameplaySound()
{
    m_effect.reset();
}

void GameplaySound::Update(unsigned int elapsed)
{
    // Stopping a sound leaves the effect's start countdown armed: a sound
    // switched off during its start delay would still begin (and a looping
    // one go on for good) while the entity is inactive.
    if (IsActive())
        m_effect->Update(elapsed);
}

void GameplaySound::Draw(TDrawSpec const&) {}

void GameplaySound::PostDraw(TDrawSpec const&) {}

void GameplaySound::Pause()
{
    m_effect->Pause();
}

void GameplaySound::Resume()
{
    m_effect->Resume();
}

void GameplaySound::Activate(bool)
{
    m_effect->Play(m_callback.get());
    m_flags |= kActive;
}

void GameplaySound::Deactivate(bool)
{
    m_effect->Stop();
    m_flags &= static_cast<unsigned char>(~kActive);
}

void GameplaySound::LoadAssets()
{
    m_effect->Load();
}

void GameplaySound::ReleaseAssets()
{
    m_effect->Release();
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_soundKeys({"GameplaySound", "SoundEffect", "An ambient sound effect of a scene (one entry of a scene's \"sounds\" or of \"soundeffects\").",
        {{"depth", TKeyKind::Number, false, "kept with the sound; sounds are not drawn"}}});

}  // namespace
