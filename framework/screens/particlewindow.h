// ParticleSystemWindow: a window that shows one particle effect described by
// a Lua file. Screens create it as the window type "ParticleWindow":
//   script           the description file
//   functions        names of framework functions the description may call
//                    ("fSin", "fNormalize", "fRandom"; other names ignored)
//   data             named constant inputs: name = { 1 to 4 numbers }
//   initialstarttime ms the effect runs ahead, in one step, once loaded
// The effect advances on every framework tick and draws at the window's
// origin.
#pragma once

#include <memory>
#include <vector>

#include "nblib/render/luaparticlesystem.h"
#include "nblib/window/window.h"

class ParticleVector;

TWindow* ParticleSystemWindowDynamicCreate();

class ParticleSystemWindow : public TWindow {
public:
    ParticleSystemWindow();
    ~ParticleSystemWindow() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "ParticleSystemWindow"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Registers the functions and data, loads the description and runs it
    // ahead. The base window's own keys are not read.
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    // Advances the effect by the frame step.
    bool OnTaskAnimate() override;

    TLuaParticleSystem& GetSystem() { return m_system; }
    std::vector<std::shared_ptr<ParticleVector>> const& GetDataSources() const { return m_dataSources; }

private:
    // Declared first so that it goes after the system that reads it.
    std::vector<std::shared_ptr<ParticleVector>> m_dataSources;
    TLuaParticleSystem m_system;
};
