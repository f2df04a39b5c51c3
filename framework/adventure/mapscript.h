// Small readers of script data shared by the map, its travel animation and
// the tutorial pop-ups.
#pragma once

#include <initializer_list>

#include "framework/core/frameworkutils.h"
#include "nblib/base/str.h"

// An image name made from a format that data gives, such as "map%02d.png",
// and one number. The format must hold exactly one integer conversion
// (flags and a width allowed, "%%" for a percent sign); any other format is
// logged under what, and false leaves name empty.
bool nbFormatNumberedName(str const& format, int number, char const* what, str* name);

class TM_InstructionSet;
class TM_Transform;
struct TM_TransformCallback;

// A new queue on the target running first and then second (when given),
// with the transform callback; the transform manager owns them all from
// now on (they are freed when there is none). The queue id, 0 for none.
unsigned int nbAddQueue(TM_Transform* transform, TM_InstructionSet* first, TM_InstructionSet* second,
                        TM_TransformCallback* callback);

class TM_Instruction;

// A set of the given instructions (null ones left out), owned by the caller.
TM_InstructionSet* nbInstructionSet(std::initializer_list<TM_Instruction*> instructions);

// Pauses, or resumes, the animations of each transform; nothing without a
// transform manager.
void nbPauseTransforms(bool paused, std::initializer_list<TM_Transform*> transforms);
