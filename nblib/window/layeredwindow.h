// TLayeredWindow: groups its children into layers, one of which is shown at
// a time. Children adopted while the current layer is kAllLayers join every
// layer.
#pragma once

#include <vector>

#include "nblib/window/window.h"

TWindow* TLayeredWindowDynamicCreate();

class TLayeredWindow : public TWindow {
public:
    static constexpr int kAllLayers = -1;

    explicit TLayeredWindow(unsigned int layerCount);
    ~TLayeredWindow() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TLayeredWindow"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    bool AdoptChild(TWindow* child, bool notify) override;
    void OrphanChild(TWindow* child) override;

    // Shows exactly the windows of the layer; a number outside the layers
    // (other than kAllLayers) is ignored.
    void SetCurrentLayer(int layer);
    int GetCurrentLayer() const { return mCurrentLayer; }
    unsigned int GetLayerCount() const { return static_cast<unsigned int>(mLayers.size()); }

private:
    int mCurrentLayer = 0;
    std::vector<std::list<TWindow*>> mLayers;
};
