/*
 * Keeps configuration in one map made on first use and reacts to writes of three keys: the
 * encryption key and cheat code recompute cheat mode, and the line-wrap key calls its hook.
 */
#include "nblib/base/config.h"

namespace {
TConfig::TDecrypter gDecrypter = nullptr;
TConfig::TLegacyLineWrapHook gLegacyLineWrapHook = nullptr;
}

std::map<str, str>& TConfig::ConfigMap()
{
    static std::map<str, str> mConfigMap;
    return mConfigMap;
}

str TConfig::GetConfig(str key, str defaultValue)
{
    auto& map = ConfigMap();
    auto it = map.find(key);
    return it == map.end() ? defaultValue : it->second;
}

void TConfig::SetConfig(str key, str value)
{
    ConfigMap()[key] = value;
    // Either key may arrive first; the recomputation waits until both are present.
    if (key == str(kEncryptionKey) || key == str(kCheatCode))
        UpdateCheatMode();
    if (key == str(kLegacyLineWrap) && gLegacyLineWrapHook)
        gLegacyLineWrapHook();
}

bool TConfig::IsEnabled(str key)
{
    // Reads through GetConfig, so checking a key never inserts it.
    return GetConfig(key, str()).to_int() != 0;
}

void TConfig::Clear()
{
    ConfigMap().clear();
}

void TConfig::SetCheatDecrypter(TDecrypter decrypter)
{
    gDecrypter = decrypter;
}

void TConfig::SetLegacyLineWrapHook(TLegacyLineWrapHook hook)
{
    gLegacyLineWrapHook = hook;
}

// The cheat code is kept in its enciphered form; it unlocks cheat mode only
// when it deciphers to this machine's computer id.
void TConfig::UpdateCheatMode()
{
    str code = GetConfig(kCheatCode, str());
    str key = GetConfig(kEncryptionKey, str());
    // Without a decrypter or either value, an earlier cheatmode value is left in place.
    if (code.length() == 0 || key.length() == 0 || !gDecrypter)
        return;
    str id = GetConfig(kComputerId, str());
    bool match = id.length() > 0 && gDecrypter(key, code) == id;  // no id yet: nothing matches
    // Written straight into the map, so storing cheatmode here triggers no side effects again.
    ConfigMap()[str(kCheatMode)] = str(match ? "1" : "0");
}
