/*
 * Builds a scene particle effect from its table. It registers the named framework functions and
 * turns each "data" entry into a constant ParticleVector source, and only then initializes the
 * system with the script. Update steps the system, and with endwithnoparticles it deactivates and
 * hides the entity once particles have come and gone. The sources are kept by shared pointer in
 * m_dataSources, while the system is given plain pointers to them.
 */
#include "framework/adventure/gameplayparticle.h"

#include <climits>

#include "framework/adventure/gameplayentitytables.h"
#include "framework/core/logerror.h"
#include "framework/screens/particlefunctions.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

GameplayParticle::GameplayParticle(TLuaTable* table)
    : GameplayEntity(table, nullptr), m_system(std::make_shared<TLuaParticleSystem>())
{
    str script;
    // With a null table no functions or data are registered before Init.
    if (table) {
        m_endWithNoParticles = table->GetBoolean("endwithnoparticles", false);
        std::unique_ptr<TLuaTable> functions(table->GetTable("functions"));
        if (functions)
            nbForEachEntry(*functions, [this](TLuaObjectWrapper const&, TLuaTable const& value) {
                RegisterFrameworkParticleFunction(*m_system, value.AsString());
            });
        std::unique_ptr<TLuaTable> data(table->GetTable("data"));
        if (data)
            nbForEachEntry(*data, [this](TLuaObjectWrapper const& key, TLuaTable const& value) {
                AddDataSource(key, value);
            });
        script = table->GetString("script", str(""));
    }
    // Every function and data source is registered before the script is initialized.
    m_system->Init(script);
    m_flags |= kActive | kVisible;
}

GameplayParticle::~GameplayParticle()
{
    // The system is released in the destructor's body, so it is gone before the data sources it
    // points at, whatever the member order.
    m_system.reset();
}

void GameplayParticle::AddDataSource(TLuaObjectWrapper const& key, TLuaTable const& value)
{
    auto source = std::make_shared<ParticleVector>();
    // A bad count is reported as size 0, unlike the particle window, which keeps it as the size silently.
    int const count = nbHoldsTable(&value) ? value.GetSize() : 0;
    // For example, {0.5, 1, 2} gives size 3 with x = 0.5, y = 1 and z = 2, and w is left
    // untouched. Five numbers give size 0.
    if (count >= 1 && count <= 4) {
        source->m_size = static_cast<uint8_t>(count);
        float* components[4] = {&source->m_value.x, &source->m_value.y, &source->m_value.z, &source->m_value.w};
        for (int i = 0; i < count; ++i)
            *components[i] = static_cast<float>(value.GetNumber(double(i + 1), 0.0));
    } else {
        // Size 0: a stream that reads it stops instead of reading past the
        // four numbers (a byte-sized count of 256 and more would wrap).
        source->m_size = 0;
        str const message = str("Particle data '") + key.AsString() + str("' needs 1 to 4 numbers");
        // The error is not fatal: the size-0 source is still kept and registered below.
        LogError(message.c_str(), str(__FILE__), __LINE__, false);
    }
    m_dataSources.push_back(source);
    m_system->RegisterDataSource(key.AsString(), source.get());
}

void GameplayParticle::Update(unsigned int elapsed)
{
    if (!IsActive())
        return;
    // The system takes an int, so an elapsed time above INT_MAX, e.g. 3000000000, is clamped to
    // 2147483647.
    m_system->Update(elapsed > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(elapsed));
    unsigned int const live = m_system->GetParticleCount();
    if (live != 0)
        m_hadParticles = true;
    // m_hadParticles keeps an effect that has not emitted yet from ending on its first update with
    // 0 particles.
    if (m_endWithNoParticles && m_hadParticles && live == 0) {
        GameplayEntity::Deactivate(false);
        GameplayEntity::SetInvisible(false);
    }
}

void GameplayParticle::Draw(TDrawSpec const& parent)
{
    if (IsVisible() && IsActive())
        m_system->Draw(TVec3(parent.mMatrix.m[2][0], parent.mMatrix.m[2][1], 1.0f));
}

void GameplayParticle::PostDraw(TDrawSpec const&) {}
void GameplayParticle::Pause() {}
void GameplayParticle::Resume() {}
void GameplayParticle::LoadAssets() {}
void GameplayParticle::ReleaseAssets() {}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_particleKeys({"GameplayParticle", "GameplayEntity", "A particle effect of a scene (one entry of a scene's \"particles\").",
        {{"script", TKeyKind::String, true, "its particle script, a file name"},
         {"data", TKeyKind::Table, false, "data sources by name: each a list of numbers the script reads"},
         {"functions", TKeyKind::Table, false, "particle functions by name the script may call"},
         {"endwithnoparticles", TKeyKind::Boolean, false, "the effect ends once its last particle has died"}}});

}  // namespace
