// The renderer's side of the platform layer's seams: the renderer's life,
// the display set-up, the platform half of a frame and the cursor. The
// program joins it with the other subsystems' groups and installs the
// result before it calls the engine entry.
#pragma once

#include "nblib/platform/seams.h"

class TRendererSeams : public virtual TEngineSeams {
public:
    void CreateRenderer() override;
    void ShutDownRenderer() override;
    void RebuildDisplay() override;
    void DisplaySet(unsigned int width, unsigned int height, bool fullscreen, bool first) override;
    bool BeginDraw(bool keepFrame) override;
    void EndDraw(bool present) override;
    void SetCursor(std::shared_ptr<TTexture> const& image, TPoint hotSpot, bool hardware) override;
    bool HasHardwareCursor() override;
    // True once the handler holds a cursor image (from the first display
    // set-up on).
    bool DrawsCursor() override;
    void ToggleHUD() override;
    void DeleteVectorDraw() override;
};
