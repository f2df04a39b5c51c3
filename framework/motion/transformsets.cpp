/*
 * Wraps the transform manager singleton in small helpers: building a set from a list of
 * instructions, creating a queue, appending a set to a queue, cancelling, and pausing or resuming
 * targets. Each helper checks for the manager's instance first. Any set or callback record a
 * helper cannot hand over is freed, either by the helper or by the manager's Add.
 */
#include "framework/motion/transformsets.h"

#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"

TM_InstructionSet* nbInstructionSet(std::initializer_list<TM_Instruction*> instructions)
{
    auto* set = new TM_InstructionSet();
    // Skipping null entries lets callers build an instruction conditionally inside the list.
    for (TM_Instruction* instruction : instructions)
        if (instruction)
            set->m_instructions.push_back(instruction);
    return set;
}

unsigned int nbAddQueue(TM_Transform* transform, TM_InstructionSet* first, TM_InstructionSet* second,
                        TM_TransformCallback* callback, TM_QueueCallback* queueCallback)
{
    TransformManager* transforms = TransformManager::m_instance;
    unsigned int const queue = transforms ? transforms->Add(transform, first, callback, queueCallback) : 0;
    // With no manager, Add never ran, so the first set and both callbacks are freed here.
    if (!transforms) {
        delete first;
        delete callback;
        delete queueCallback;
    }
    // The second set is appended only if the first made a queue. It is freed when that fails,
    // because the queue-id Add leaves a refused set with the caller.
    if (second && (!queue || !transforms->Add(queue, second, nullptr)))
        delete second;
    return queue;
}

unsigned int nbRunSet(TM_Transform& target, std::initializer_list<TM_Instruction*> instructions,
                      void (*function)(void*, TM_Transform*), void* context)
{
    TM_TransformCallback* callback = function ? new TM_TransformCallback{context, function} : nullptr;
    return nbAddQueue(&target, nbInstructionSet(instructions), nullptr, callback);
}

bool nbAppendSet(unsigned int queue, std::initializer_list<TM_Instruction*> instructions)
{
    TransformManager* manager = TransformManager::m_instance;
    TM_InstructionSet* set = nbInstructionSet(instructions);
    // A queue id of 0 is never valid, so the lookup is skipped.
    if (!manager || queue == 0 || manager->Add(queue, set, nullptr) == 0) {
        delete set;
        return false;
    }
    return true;
}

void nbCancelTransform(TM_Transform& target)
{
    if (TransformManager* manager = TransformManager::m_instance)
        manager->Delete(&target);
}

void nbPauseTransform(bool paused, TM_Transform* transform)
{
    TransformManager* manager = TransformManager::m_instance;
    if (!manager)
        return;
    if (paused)
        manager->Pause(transform);
    else
        manager->Resume(transform);
}

void nbPauseTransforms(bool paused, std::initializer_list<TM_Transform*> transforms)
{
    if (!TransformManager::m_instance)
        return;
    for (TM_Transform* transform : transforms)
        nbPauseTransform(paused, transform);
}
