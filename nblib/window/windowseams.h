// The window system's side of the platform layer's seams: the platform
// makes and deletes the window manager, creates the root screen at the
// first display set-up and tells the manager when the screen must be drawn
// again. A program joins this group with the others it links.
#pragma once

#include "nblib/platform/seams.h"

class TWindowSeams : public virtual TEngineSeams {
public:
    TWindowManager* NewWindowManager() override;
    void DeleteWindowManager(TWindowManager* manager) override;
    void EnableStringTable(TWindowManager* manager, bool enable) override;
    void InvalidateScreen(TWindowManager* manager) override;
    void CreateScreen(TWindowManager* manager, unsigned int width, unsigned int height) override;
};
