// GameplayParticle: a scene's particle effect, described by a particle
// script, with the framework's operators and constant inputs it asks for.
#pragma once

#include <memory>
#include <vector>

#include "framework/adventure/gameplayentity.h"

class ParticleVector;
class TLuaObjectWrapper;
class TLuaParticleSystem;

class GameplayParticle : public GameplayEntity {
public:
    // The particle's own table: "depth", "name", "endwithnoparticles",
    // "functions", "data" and "script". Built active and visible.
    explicit GameplayParticle(TLuaTable* table);
    ~GameplayParticle();

    // While active: advances the system; with endwithnoparticles the effect
    // switches itself off once it has had live particles and has none left.
    void Update(unsigned int elapsed) override;
    // While visible and active: the particles at the parent's translation.
    void Draw(TDrawSpec const& parent) override;
    void PostDraw(TDrawSpec const& parent) override;
    void Pause() override;
    void Resume() override;
    void LoadAssets() override;
    void ReleaseAssets() override;

    bool m_endWithNoParticles = false;
    // Set by the first update that leaves live particles; never cleared.
    bool m_hadParticles = false;
    // The system reads the data sources by plain pointer: they outlive it.
    std::vector<std::shared_ptr<ParticleVector>> m_dataSources;
    std::shared_ptr<TLuaParticleSystem> m_system;

private:
    // One "data" entry: a constant of 1 to 4 numbers under its key.
    void AddDataSource(TLuaObjectWrapper const& key, TLuaTable const& value);
};
