#include "nblib/store/cheat.h"

#include "nblib/base/config.h"
#include "nblib/store/encrypt.h"

str nbDecryptCheatCode(str key, str cheatCode) {
    TEncrypt cipher(key);
    return cipher.DecryptStr(cheatCode);
}

bool nbCheatCodeMatches(str key, str cheatCode, str computerId) {
    if (key.length() == 0 || cheatCode.length() == 0) return false;
    return nbDecryptCheatCode(key, cheatCode) == computerId;
}

void nbInstallCheatMode() { TConfig::SetCheatDecrypter(&nbDecryptCheatCode); }

bool nbConfigKeyHiddenFromScripts(str key) {
    return key == str(TConfig::kEncryptionKey) || key == str(TConfig::kCheatCode);
}

bool nbConfigKeyRefusedFromSettings(str key) {
    return key == str(TConfig::kEncryptionKey) || key == str(TConfig::kCheatMode) ||
           key == str(TConfig::kComputerId);
}
