// Configuration keys that hold secrets or the machine's identity.
//
// Cheat mode is on when the cheat code deciphers, with the encryption key,
// to this machine's computer id; the configuration store decides it each
// time the key or the code is stored, with the decipherer handed to it here.
// Neither the key nor the code may reach scripts, and the settings file may
// not set the key or the values derived from the machine.
#pragma once

#include "nblib/base/str.h"

// The cheat code deciphered with the key (Base64 text in, plain text out).
str nbDecryptCheatCode(str key, str cheatCode);

// Hands nbDecryptCheatCode to the configuration store; done once at start-up,
// before "--cheat" is applied.
void nbInstallCheatMode();

// Keys scripts may not read through GetConfig ("encryptionkey",
// "cheatcode"): the script binding answers them with the default.
bool nbConfigKeyHiddenFromScripts(str key);

// Keys settings.xml may not set ("encryptionkey", "cheatmode",
// "computerid"): the settings loader skips them (nbApplySettings' filter).
bool nbConfigKeyRefusedFromSettings(str key);
