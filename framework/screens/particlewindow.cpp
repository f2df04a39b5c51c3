/*
 * Builds and runs one particle effect from a window description. PostChildrenInit registers the
 * named framework functions and makes a ParticleVector for each data entry, registered under its
 * key. It then loads the script and steps it once by the start time. After that, OnTaskAnimate
 * steps the effect by each tick's delta, and Draw renders it inside a 2D pass. The system is
 * handed only raw pointers to the data sources, so m_dataSources keeps them alive.
 */
#include "framework/screens/particlewindow.h"

#include "framework/motion/deltatime.h"
#include "framework/core/frameworkutils.h"
#include "framework/screens/particlefunctions.h"
#include "framework/screens/screenutils.h"
#include "nblib/render/renderer.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"
#include "framework/core/descriptionkeys.h"

TWindow* ParticleSystemWindowDynamicCreate() { return new ParticleSystemWindow(); }

intptr_t ParticleSystemWindow::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("ParticleSystemWindow", &ParticleSystemWindowDynamicCreate);
    return id;
}

ParticleSystemWindow::ParticleSystemWindow() : m_system(nullptr) {}

ParticleSystemWindow::~ParticleSystemWindow() = default;

void ParticleSystemWindow::PostChildrenInit(TWindowStyle& style)
{
    std::unique_ptr<TLuaTable> functions(style.GetTable(str("functions")));
    double const startTime = style.GetNumber(str("initialstarttime"), 0);
    if (functions)
        nbForEachEntry(*functions, [this](TLuaObjectWrapper const&, TLuaTable const& value) {
            RegisterFrameworkParticleFunction(m_system, value.AsString());
        });
    std::unique_ptr<TLuaTable> data(style.GetTable(str("data")));
    if (data)
        nbForEachEntry(*data, [this](TLuaObjectWrapper const& key, TLuaTable const& value) {
            auto source = std::make_shared<ParticleVector>();
            m_dataSources.push_back(source);
            // A bad count stays the size, unreported, unlike the scene particle, which reports it as size 0.
            int const count = nbHoldsTable(&value) ? value.GetSize() : 0;
            // Example: wind = {1, 2} gives size 2 with x 1 and y 2, read from Lua's 1-based slots.
            // A list of five numbers gets size 5 and no values, so reading it fails.
            source->m_size = ParticleVector::SizeFor(static_cast<size_t>(count < 0 ? 0 : count));
            if (source->m_size >= 1 && source->m_size <= 4) {
                float* v[4] = {&source->m_value.x, &source->m_value.y, &source->m_value.z, &source->m_value.w};
                for (int i = 0; i < source->m_size; ++i)
                    *v[i] = static_cast<float>(value.GetNumber(i + 1, 0));
            }
            m_system.RegisterDataSource(key.AsString(), source.get());
        });
    m_system.Init(style.GetString(str("script"), str("")));
    // The start time is cut to whole milliseconds and applied as a single step.
    m_system.Update(static_cast<int>(startTime));
}

bool ParticleSystemWindow::OnTaskAnimate()
{
    m_system.Update(nbFrameDelta());
    return true;
}

void ParticleSystemWindow::Draw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer)
        return;
    // End2d runs only when this call opened the 2D pass, so a pass that was already open is left
    // to whoever opened it.
    bool const opened = renderer->Begin2d();
    m_system.Draw(TVec3(0, 0, 0));
    if (opened)
        renderer->End2d();
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_particleWindowKeys({"ParticleWindow", "Window", "A window that runs a particle script.",
        {{"script", TKeyKind::String, false, "its particle script, a file name"},
         {"data", TKeyKind::Table, false, "data sources by name: each a list of numbers"},
         {"functions", TKeyKind::Table, false, "particle functions by name"},
         {"initialstarttime", TKeyKind::Number, false, "how far the effect has run when it appears, ms"}}});

}  // namespace
