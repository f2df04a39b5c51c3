// Cheat mode and the configuration keys that hold secrets.
//
// The developer's cheat code reaches the program enciphered with the
// encryption key; cheat mode is on when it deciphers to this machine's
// computer id. The configuration store does the comparison each time the
// key or the code is stored; it gets the decipherer from here.
#pragma once

#include "nblib/base/str.h"

// The cheat code deciphered with the key (Base64 text in, plain text out).
str nbDecryptCheatCode(str key, str cheatCode);

// True when both are non-empty and the code deciphers to the computer id.
bool nbCheatCodeMatches(str key, str cheatCode, str computerId);

// Hands nbDecryptCheatCode to the configuration store; done once at start-up,
// before "--cheat" is applied.
void nbInstallCheatMode();

// Keys scripts may not read through GetConfig ("encryptionkey",
// "cheatcode"): the script binding answers them with the default.
bool nbConfigKeyHiddenFromScripts(str key);

// Keys settings.xml may not set ("encryptionkey", "cheatmode",
// "computerid"): the settings loader skips them.
bool nbConfigKeyRefusedFromSettings(str key);
