// The game-state store's side of the platform layer's seams: the facade
// makes the store with the handler its settings ask for, destroys it first
// at tear-down, and posts the metrics at exit. A program joins this group
// with the others it links.
#pragma once

#include "nblib/platform/seams.h"

class TGameStateSeams : public virtual TEngineSeams {
public:
    void StartGameState(bool vantor, bool postMetrics) override;
    void StopGameState() override;
    void PostMetrics() override;
};
