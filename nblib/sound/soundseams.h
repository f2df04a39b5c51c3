// The sound engine's side of the platform layer's seams: the sound
// manager's life, its once-a-frame notices, the application's activation
// and the Ogg source. The program joins it with the other groups.
#pragma once

#include "nblib/platform/seams.h"

class TSoundSeams : public virtual TEngineSeams {
public:
    TSoundManager* NewSoundManager() override;
    bool InitSound(TSoundManager* manager) override;
    void HandleNotifications(TSoundManager* manager) override;
    void AppActivate(TSoundManager* manager, bool active) override;
    void DeleteSoundManager(TSoundManager* manager) override;
    // Registers the Ogg source and the asset maps' sound loader.
    void RegisterOggDataSource() override;
};
