// framework/motion: frame time, transform targets (2D and 3D), instructions and
// their easing and paths, the transform manager (this file), and
// transformsets.h, the one home of the helpers that build, run, append,
// pause and cancel sets on it.
//
// The animation scheduler. Callers describe an animation as instruction sets
// (instructions that run side by side, each after its delay), hand the first
// set to the manager with the target, and get a queue id under which further
// sets run one after another. Every framework tick advances every queue with
// the frame time, calls the callbacks when queues or targets finish and
// frees what has finished.
//
// Ownership runs down: the manager owns its groups (one per target), a group
// its transform callback and its queues, a queue its queue callback and its
// sets, a set its instructions. Nothing owns the target; destroying it
// removes its group without calling anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/singleton.h"

class TM_Instruction;
class TM_Transform;

// Called once every queue of the target has finished.
struct TM_TransformCallback {
    void* context = nullptr;
    void (*function)(void* context, TM_Transform* transform) = nullptr;
};

// Called each time the queue's last set has finished.
struct TM_QueueCallback {
    void* context = nullptr;
    void (*function)(void* context, TM_Transform* transform, unsigned int queueId) = nullptr;
};

class TM_InstructionSet {
public:
    TM_InstructionSet() {}
    // Deletes every instruction.
    ~TM_InstructionSet();
    TM_InstructionSet(TM_InstructionSet const&) = delete;
    TM_InstructionSet& operator=(TM_InstructionSet const&) = delete;

    // Initialises every instruction with the target (capturing the starts
    // that stand for the current value) and makes them all pending.
    void Initialize(TM_Transform* transform);
    // Back to the start values captured by Initialize; not started.
    void Reset();
    // Starts the set at its first call; moves pending instructions whose
    // delay has run out to the active ones and updates those. False once
    // nothing is pending or active.
    bool Update(unsigned int now);

    bool HasStarted() const { return m_startTime != 0; }
    unsigned int GetStartTime() const { return m_startTime; }

    // Callers append the set's instructions here before adding it; owned.
    std::vector<TM_Instruction*> m_instructions;

private:
    friend class TM_InstructionSetQueue;

    std::vector<TM_Instruction*> m_pending;
    std::vector<TM_Instruction*> m_active;
    TM_Transform* m_transform = nullptr;
    unsigned int m_startTime = 0;  // frame time of the first update; 0: not started
    unsigned int m_pauseTime = 0;
};

class TM_InstructionSetQueue {
public:
    // Takes the next id (ids start at 1 and are never reused) and the callback.
    TM_InstructionSetQueue(TM_Transform* transform, TM_QueueCallback* callback);
    ~TM_InstructionSetQueue();
    TM_InstructionSetQueue(TM_InstructionSetQueue const&) = delete;
    TM_InstructionSetQueue& operator=(TM_InstructionSetQueue const&) = delete;

    // False when the queue has finished and may go. A set that finishes lets
    // the next one start at the next call; after the last set the callback
    // runs, and may keep the queue going by appending sets; a looping queue
    // then starts over.
    bool Update(unsigned int now);
    // Pausing records now on the running set; resuming moves the set's start
    // on by the time spent paused, so it goes on where it stopped.
    void Pause(unsigned int now);
    void Resume(unsigned int now);
    // Deletes the present callback and takes this one.
    void SetCallback(TM_QueueCallback* callback);

    unsigned int GetId() const { return m_id; }
    bool IsPaused() const { return m_paused; }
    unsigned int GetCurrent() const { return m_current; }

    static inline unsigned int ms_idIndex = 0;
    static inline uint64_t ms_serialIndex = 0;

private:
    friend class TransformManager;

    // The running set, or null after the last one.
    TM_InstructionSet* Current() const { return m_current < m_sets.size() ? m_sets[m_current] : nullptr; }

    unsigned int m_id;
    // Grows with every queue made: a group's queues are in this order, and
    // one made during a tick is known by it.
    uint64_t m_serial;
    TM_Transform* m_transform;
    TM_QueueCallback* m_callback;
    std::vector<TM_InstructionSet*> m_sets;
    unsigned int m_current = 0;
    bool m_loop = false;
    bool m_paused = false;
};

class TransformManager : public Singleton<TransformManager> {
public:
    struct Group {
        TM_Transform* transform;
        TM_TransformCallback* callback;
        std::vector<TM_InstructionSetQueue*> queues;
        // Grows with every group made: the list is in this order, and a
        // group made during a tick is known by it.
        uint64_t serial;

        Group(TM_Transform* t, TM_TransformCallback* c, uint64_t s) : transform(t), callback(c), serial(s) {}
        ~Group();
        Group(Group const&) = delete;
        Group& operator=(Group const&) = delete;
    };

    TransformManager() {}
    // Frees every group without calling anything.
    ~TransformManager() override;

    // A new queue for the target running the set; the callbacks are the
    // manager's from now on (tc replaces the target's present one). The new
    // queue's id; 0 for a null target or set (whatever was handed over is
    // freed then as well).
    unsigned int Add(TM_Transform* transform, TM_InstructionSet* set, TM_TransformCallback* tc, TM_QueueCallback* qc);
    // Appends the set to the queue (qc, when given, replaces its callback).
    // An unknown id is reported as "invalid param" and gives 0; the set then
    // stays the caller's.
    unsigned int Add(unsigned int queueId, TM_InstructionSet* set, TM_QueueCallback* qc);
    // Removes the target's animations and callbacks, calling nothing.
    void Delete(TM_Transform* transform);
    void Delete();
    void Pause(TM_Transform* transform);
    void Resume(TM_Transform* transform);
    // Everything; Resume also resumes targets paused one by one.
    void Pause();
    void Resume();
    void Loop(unsigned int queueId, bool loop);

    // One framework tick.
    void Update() override;

    bool IsPaused() const { return m_paused; }
    size_t GetGroupCount() const { return m_groups.size(); }
    bool HasTarget(TM_Transform* transform) const { return FindGroup(transform) != nullptr; }
    // Null when no queue has this id.
    TM_InstructionSetQueue* FindQueue(unsigned int queueId) const;

private:
    Group* FindGroup(TM_Transform* transform) const;
    // The place of the first group, or of the group's first queue, that
    // existed when the tick began and whose serial is at least the one
    // given; the end when there is none. The update walks by these, so it
    // carries on wherever callbacks have added or removed entries.
    size_t FindGroupFrom(uint64_t serial) const;
    size_t FindQueueFrom(Group const* group, uint64_t serial) const;
    // Takes the group out of the list; it is freed now, or after the walk
    // when the update is running (a callback may sit inside its queue).
    void Discard(size_t position);
    void SetIdle(bool idle);

    std::vector<Group*> m_groups;
    bool m_groupsChanged = false;
    bool m_queuesChanged = false;
    bool m_paused = false;
    bool m_updating = false;
    std::vector<Group*> m_discarded;
    uint64_t m_groupSerial = 0;
    // The first serials made during the running tick.
    uint64_t m_groupLimit = 0;
    uint64_t m_queueLimit = 0;
};
