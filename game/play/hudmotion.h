// Small services the game's HUD parts share: the sound ids they keep (their
// instruction sets go through framework/motion/transformsets.h).
#pragma once

#include "nblib/base/str.h"

class TLuaTable;

// The audio manager's id of a sound named by the table's key; 0 for an empty
// name or without an audio manager.
unsigned int nbHudAddSound(TLuaTable const& table, char const* key);
// Each of these does nothing for id 0.
void nbHudPlaySound(unsigned int id);
void nbHudPauseSound(unsigned int id);
void nbHudResumeSound(unsigned int id);
void nbHudDeleteSound(unsigned int id);
