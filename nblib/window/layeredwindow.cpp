/*
 * Keeps a list per layer of the children that belong to it, next to the window's own child list.
 * AdoptChild files a new child under the current layer, or under every layer for kAllLayers.
 * OrphanChild drops it from every list. SetCurrentLayer hides all children and then shows only the
 * members of the chosen layer.
 */
#include "nblib/window/layeredwindow.h"

#include <algorithm>

#include "nblib/window/windowmanager.h"

TWindow* TLayeredWindowDynamicCreate()
{
    return new TLayeredWindow(1);
}

intptr_t TLayeredWindow::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("TLayeredWindow", &TLayeredWindowDynamicCreate);
    return id;
}

TLayeredWindow::TLayeredWindow(unsigned int layerCount) : mLayers(layerCount) {}

TLayeredWindow::~TLayeredWindow() {}

bool TLayeredWindow::AdoptChild(TWindow* child, bool notify)
{
    if (!TWindow::AdoptChild(child, notify))
        return false;
    // A child adopted while the current layer is past the end of the layers joins no list, so
    // SetCurrentLayer never shows it again.
    if (mCurrentLayer == kAllLayers) {
        for (auto& layer : mLayers)
            layer.push_front(child);
    } else if (static_cast<size_t>(mCurrentLayer) < mLayers.size()) {
        mLayers[static_cast<size_t>(mCurrentLayer)].push_front(child);
    }
    return true;
}

void TLayeredWindow::OrphanChild(TWindow* child)
{
    TWindow::OrphanChild(child);
    // Every layer is searched, because a child adopted under kAllLayers sits in each of them.
    for (auto& layer : mLayers) {
        auto it = std::find(layer.begin(), layer.end(), child);
        if (it != layer.end())
            layer.erase(it);
    }
}

void TLayeredWindow::SetCurrentLayer(int layer)
{
    if (layer == mCurrentLayer)
        return;
    if (layer != kAllLayers && (layer < 0 || static_cast<size_t>(layer) >= mLayers.size()))
        return;
    mCurrentLayer = layer;
    // All children are hidden first, so a child that belongs to no layer stays hidden.
    TWindowClearFlags hide(~static_cast<unsigned int>(kVisible), false);
    ForEachChild(&hide, false);
    // kAllLayers shows layer 0's list, which holds the kAllLayers children as well; with 4 layers,
    // -1 gives 0.
    size_t const shown = layer == kAllLayers ? 0 : static_cast<size_t>(layer);
    if (shown < mLayers.size()) {
        for (TWindow* w : mLayers[shown])
            w->SetFlags(w->GetFlags() | kVisible);
    }
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->InvalidateScreen();
}
