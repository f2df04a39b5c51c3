// Small helpers the framework's screens share.
#pragma once

#include "framework/motion/deltatime.h"
#include "nblib/base/rect.h"

class TRenderer;
class TScript;

// The milliseconds of the latest framework tick; 0 without the frame time.
inline int nbFrameDelta() { return DeltaTime::m_instance ? static_cast<int>(DeltaTime::m_instance->m_delta) : 0; }

// The window manager's script state, or null.
TScript* nbWindowScript();

// Fills the logical 800 x 600 screen with black at the alpha (0 to 1), with
// no texture; drawn as plain triangles (some drivers draw indexed lists
// wrongly). Nothing without a renderer.
void nbDrawScreenQuad(float alpha);

// While it lives, drawing reaches the whole screen: the window's clipping
// rectangle and viewport are popped off the renderer's stacks, and pushed
// back as they were when it goes.
class nbScreenWideDrawing {
public:
    explicit nbScreenWideDrawing(TRenderer& renderer);
    ~nbScreenWideDrawing();
    nbScreenWideDrawing(nbScreenWideDrawing const&) = delete;
    nbScreenWideDrawing& operator=(nbScreenWideDrawing const&) = delete;

private:
    TRenderer& m_renderer;
    TURect m_clip;
    TRect m_viewport;
};
