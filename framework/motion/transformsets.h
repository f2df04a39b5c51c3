// The one home of the small helpers that build instruction sets and hand
// them to the transform manager: running a set as a new queue, appending
// one to a queue, cancelling, pausing and resuming a target's animations.
// Each does nothing (freeing what it was given) without a transform manager.
#pragma once

#include <initializer_list>

class TM_Instruction;
class TM_InstructionSet;
class TM_Transform;
struct TM_TransformCallback;
struct TM_QueueCallback;

// A set of the given instructions (null ones left out), owned by the caller.
TM_InstructionSet* nbInstructionSet(std::initializer_list<TM_Instruction*> instructions);

// A new queue on the target running first and then second (when given),
// with the transform callback and the queue callback (called when second,
// or first alone, has finished); the transform manager owns them all from
// now on (they are freed when there is none). The queue id, 0 for none.
unsigned int nbAddQueue(TM_Transform* transform, TM_InstructionSet* first, TM_InstructionSet* second,
                        TM_TransformCallback* callback, TM_QueueCallback* queueCallback = nullptr);

// One instruction set of the given instructions (null ones left out), handed
// to the transform manager as a new queue on the target with a transform
// callback {context, function} (none when function is null). The queue id;
// 0, with the instructions dropped, without a transform manager.
unsigned int nbRunSet(TM_Transform& target, std::initializer_list<TM_Instruction*> instructions,
                      void (*function)(void*, TM_Transform*) = nullptr, void* context = nullptr);
// One instruction set of the given instructions appended to a queue; false,
// with the instructions freed, when the queue is gone or there is no
// transform manager.
bool nbAppendSet(unsigned int queue, std::initializer_list<TM_Instruction*> instructions);
// Removes every animation of the target from the transform manager, calling
// nothing.
void nbCancelTransform(TM_Transform& target);

// Pauses, or resumes, the animations of the transform (one of the list's);
// nothing without a transform manager.
void nbPauseTransform(bool paused, TM_Transform* transform);
void nbPauseTransforms(bool paused, std::initializer_list<TM_Transform*> transforms);
