#include "nblib/store/cheat.h"

#include "nblib/base/config.h"

bool nbConfigKeyHiddenFromScripts(str key) {
    return key == str(TConfig::kEncryptionKey) || key == str(TConfig::kCheatCode);
}

bool nbConfigKeyRefusedFromSettings(str key) {
    return key == str(TConfig::kEncryptionKey) || key == str(TConfig::kCheatMode) ||
           key == str(TConfig::kComputerId);
}
