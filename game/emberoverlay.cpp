/*
 * Runs one particle effect in a window that covers the given rectangle. The window owns a particle
 * system that compiles the description when the window is built. Each Draw reads the host timer,
 * advances the effect by the time since the previous draw, and draws it in 2d mode. It then
 * invalidates the screen so that another draw follows.
 */
#include "game/emberoverlay.h"

#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/renderer.h"
#include "nblib/window/windowmanager.h"

namespace {
// A long stall (loading, a dragged window) is not played back at once.
constexpr unsigned int kLongestStep = 100;
}  // namespace

TEmberOverlay::TEmberOverlay(str description, TRect const& area) : mSystem(std::make_unique<TLuaParticleSystem>())
{
    SetName("embers");
    SetWindowPos(area.left, area.top);
    SetWindowSize(static_cast<unsigned int>(area.right - area.left), static_cast<unsigned int>(area.bottom - area.top));
    mSystem->Init(description);
}

TEmberOverlay::~TEmberOverlay() = default;

void TEmberOverlay::Draw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!renderer || !renderer->InDraw() || !manager)
        return;
    unsigned int const now = manager->GetHost()->Timer();
    // The first draw has no earlier time, so it steps by 0. Unsigned subtraction still gives the
    // gap across a timer wrap, and a 250 ms gap is cut to 100.
    unsigned int const step = mStarted ? now - mLastTime : 0;
    mStarted = true;
    mLastTime = now;
    mSystem->Update(static_cast<int>(step < kLongestStep ? step : kLongestStep));
    renderer->Begin2d();
    mSystem->Draw(TVec3(0, 0, 0));
    renderer->End2d();
    // The embers move on every frame.
    manager->InvalidateScreen();
}
