// The window script's side of the platform layer's seams: the platform
// facade creates the window script at start-up and hands it to the window
// manager, and a quit request from the system reaches it first. A program
// joins this group with the others it links.
#pragma once

#include "nblib/platform/seams.h"

class TWindowScriptSeams : public virtual TEngineSeams {
public:
    void AttachWindowScript(TWindowManager* manager) override;
    void CloseRequested(TWindowManager* manager) override;
};
