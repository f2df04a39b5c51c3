/*
 * Forwards the platform layer's sound calls to the sound manager: making it over the default
 * OpenAL device, starting it, its once-a-frame notices, activation and deletion, and the Ogg and
 * sound-file loaders.
 */
#include "nblib/sound/soundseams.h"

#include "nblib/sound/oggsource.h"
#include "nblib/sound/sound.h"
#include "nblib/sound/soundmanager.h"

TSoundManager* TSoundSeams::NewSoundManager() {
    return new TSoundManager();
}

bool TSoundSeams::InitSound(TSoundManager* manager) {
    return manager->Init();
}

void TSoundSeams::HandleNotifications(TSoundManager* manager) {
    manager->HandleNotifications();
}

void TSoundSeams::AppActivate(TSoundManager* manager, bool active) {
    manager->AppActivate(active);
}

void TSoundSeams::DeleteSoundManager(TSoundManager* manager) {
    // The destructor stops the sound thread before it releases streams and closes the device.
    delete manager;
}

void TSoundSeams::RegisterOggDataSource() {
    TOggDataSource::Register();
    TSound::RegisterLoader();
}
