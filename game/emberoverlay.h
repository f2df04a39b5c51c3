// TEmberOverlay: a window over the whole screen that runs one particle
// effect and draws it above everything else (an overlay of the window
// manager). The title screen's rising embers use it until the framework's
// particle window takes its place.
#pragma once

#include <memory>

#include "nblib/base/str.h"
#include "nblib/window/window.h"

class TLuaParticleSystem;

class TEmberOverlay : public TWindow {
public:
    // The effect's description file; the window covers the rectangle, and
    // the effect's coordinates are the window's.
    TEmberOverlay(str description, TRect const& area);
    ~TEmberOverlay() override;

    // Advances the effect by the time since the last frame and draws it.
    void Draw() override;

private:
    std::unique_ptr<TLuaParticleSystem> mSystem;
    unsigned int mLastTime = 0;
    bool mStarted = false;
};
