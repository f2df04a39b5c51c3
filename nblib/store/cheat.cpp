/*
 * Connects the configuration store to the cipher for cheat mode, and names the configuration keys
 * kept from scripts and from the settings file. Both key checks compare against TConfig's key
 * constants.
 */
#include "nblib/store/cheat.h"

#include "nblib/base/config.h"
#include "nblib/store/encrypt.h"

// A fresh TEncrypt is built for each call, so the cipher key is derived from the key text every
// time.
str nbDecryptCheatCode(str key, str cheatCode) { return TEncrypt(key).DecryptStr(cheatCode); }

void nbInstallCheatMode() { TConfig::SetCheatDecrypter(&nbDecryptCheatCode); }

bool nbConfigKeyHiddenFromScripts(str key) {
    return key == str(TConfig::kEncryptionKey) || key == str(TConfig::kCheatCode);
}

bool nbConfigKeyRefusedFromSettings(str key) {
    return key == str(TConfig::kEncryptionKey) || key == str(TConfig::kCheatMode) ||
           key == str(TConfig::kComputerId);
}
