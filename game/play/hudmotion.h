// Small services the game's HUD parts share: handing instruction sets to the
// transform manager, and the sound ids they keep.
#pragma once

#include <initializer_list>

#include "nblib/base/str.h"

class TLuaTable;
class TM_Instruction;
class TM_Transform;

// The context and static function called when every queue of a target ends.
struct HudDone {
    void* context = nullptr;
    void (*function)(void* context, TM_Transform* transform) = nullptr;
};

// One set of the instructions, running together, as a new queue on the
// target; done (when it has a function) becomes the target's completion.
// The queue id; 0, with the instructions freed, without a transform manager.
unsigned int nbHudAnimate(TM_Transform& target, std::initializer_list<TM_Instruction*> instructions,
                          HudDone done = HudDone());
// One set of the instructions appended to a queue; false when the queue is
// gone (the instructions are freed).
bool nbHudAppend(unsigned int queueId, std::initializer_list<TM_Instruction*> instructions);
// Stops everything on the target, calling nothing.
void nbHudStop(TM_Transform& target);
void nbHudPause(TM_Transform& target);
void nbHudResume(TM_Transform& target);

// The audio manager's id of a sound named by the table's key; 0 for an empty
// name or without an audio manager.
unsigned int nbHudAddSound(TLuaTable const& table, char const* key);
// Each of these does nothing for id 0.
void nbHudPlaySound(unsigned int id);
void nbHudPauseSound(unsigned int id);
void nbHudResumeSound(unsigned int id);
void nbHudDeleteSound(unsigned int id);
