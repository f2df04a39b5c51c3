// A clip rectangle pushed on the window renderer for a scope (the 2D pass
// opened only when none is open is MinigamePass2d, in minigame.h).
#pragma once

#include "nblib/base/rect.h"

class TLuaTable;
class TWindowRenderer;

// Pushes the rectangle as the window renderer's clip for the scope; nothing
// without a window renderer.
class MinigameClip {
public:
    explicit MinigameClip(TURect const& rect);
    ~MinigameClip();
    MinigameClip(MinigameClip const&) = delete;
    MinigameClip& operator=(MinigameClip const&) = delete;

private:
    TWindowRenderer* m_renderer = nullptr;
};

// The rectangle from (x, y) to (x + w, y + h), cut toward zero; edges left
// of or above the origin are held at 0, past the range at its end.
TURect MinigameClipRect(double x, double y, double w, double h);
