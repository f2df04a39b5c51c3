/*
 * Scoped renderer clip rectangles, and script numbers turned into one.
 */
#include "game/minigames/minigameclip.h"

#include "nblib/script/luabind.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowrenderer.h"

MinigameClip::MinigameClip(TURect const& rect)
{
    TWindowManager* manager = TWindowManager::GetInstance();
    m_renderer = manager ? manager->GetRenderer() : nullptr;
    if (m_renderer)
        m_renderer->PushClippingRectangle(rect);
}

MinigameClip::~MinigameClip()
{
    // Pops only when the constructor pushed, so pushes and pops on the renderer stay paired.
    if (m_renderer)
        m_renderer->PopClippingRectangle();
}

TURect MinigameClipRect(double x, double y, double w, double h)
{
    // Right and bottom add the cut size to the cut origin: x 10.7 with w 5.9 gives left 10 and
    // right 15.
    return TURect{LuaBind::ToUnsigned(x), LuaBind::ToUnsigned(y), LuaBind::ToUnsigned(static_cast<double>(LuaBind::ToInt(x)) + LuaBind::ToInt(w)),
                  LuaBind::ToUnsigned(static_cast<double>(LuaBind::ToInt(y)) + LuaBind::ToInt(h))};
}
