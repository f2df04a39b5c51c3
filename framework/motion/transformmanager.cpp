/*
 * Runs the animation scheduler in three layers. An instruction set moves its delayed instructions
 * from pending to active and drops the finished ones. A queue steps through its sets in order,
 * runs its callback after the last one, and then either loops or finishes. The manager keeps one
 * group per target and walks every queue once per tick, freeing finished queues and finished
 * groups after calling the target's callback. Callbacks may add or delete work during that walk,
 * so after any change the walk finds its place again by serial numbers, and discarded groups are
 * freed only when the walk ends. Pausing records a time that resuming uses to shift the set's
 * start.
 */
#include "framework/motion/transformmanager.h"

#include <algorithm>
#include <memory>

#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/core/windowmanager.h"

// --- Instruction sets ---

TM_InstructionSet::~TM_InstructionSet()
{
    // Only m_instructions is freed: m_pending and m_active hold the same pointers, so deleting
    // through them as well would free each instruction twice.
    for (TM_Instruction* instruction : m_instructions)
        delete instruction;
}

void TM_InstructionSet::Initialize(TM_Transform* transform)
{
    for (TM_Instruction* instruction : m_instructions)
        instruction->Initialize(transform);
    // Every instruction starts out pending; Update moves each one to the active list once its
    // delay has passed.
    m_pending = m_instructions;
    // The lists never grow beyond this: ticks allocate nothing.
    m_active.reserve(m_instructions.size());
    m_transform = transform;
}

void TM_InstructionSet::Reset()
{
    for (TM_Instruction* instruction : m_instructions)
        instruction->Reset();
    // Pending is refilled in the original order. The start time of 0 then makes the next Update
    // stamp a fresh start, so a looping queue replays the set from its beginning.
    m_pending.assign(m_instructions.begin(), m_instructions.end());
    m_active.clear();
    m_startTime = 0;
}

bool TM_InstructionSet::Update(unsigned int now)
{
    // The start time of 0 doubles as "not started", so a frame time of exactly 0 leaves the set
    // unstarted and the next call stamps it again.
    if (m_startTime == 0)
        m_startTime = now;
    // Unsigned subtraction. For example, with a start of 1000 and a now of 1250, elapsed is 250:
    // an instruction with delay 200 becomes active and updates in this same call, while one with
    // delay 300 stays pending.
    unsigned int const elapsed = now - m_startTime;

    if (!m_pending.empty()) {
        size_t kept = 0;
        // The compaction happens in place: waiting instructions slide to the front in their order,
        // and newly due ones are appended after the instructions already active.
        for (TM_Instruction* instruction : m_pending) {
            if (instruction->GetDelay() <= elapsed)
                m_active.push_back(instruction);
            else
                m_pending[kept++] = instruction;
        }
        m_pending.resize(kept);
    }

    // Finished instructions leave the list; the others keep their order.
    size_t const count = m_active.size();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        TM_Instruction* instruction = m_active[i];
        // The instruction's Update returning false means it has finished. For example, with active
        // [A, B, C] where B finishes, A stays at 0, C moves to 1, and the list is cut to 2.
        if (!instruction->Update(elapsed))
            continue;
        if (kept != i)
            m_active[kept] = instruction;
        ++kept;
    }
    if (kept != count)
        m_active.resize(kept);
    // A set with no instructions reports finished on its first call.
    return !m_pending.empty() || !m_active.empty();
}

// --- Queues ---

TM_InstructionSetQueue::TM_InstructionSetQueue(TM_Transform* transform, TM_QueueCallback* callback)
    : m_transform(transform), m_callback(callback)
{
    // 0 means no queue: it is skipped when the counter wraps.
    if (++ms_idIndex == 0)
        ++ms_idIndex;
    // With ids kept above zero, FindQueue can treat 0 as "no queue" without searching.
    m_id = ms_idIndex;
    // Serials come from a 64-bit counter that never skips. Add appends each new queue at the end
    // of its group, so a group's queues stay in increasing serial order, which FindQueueFrom's
    // binary search needs.
    m_serial = ms_serialIndex++;
}

TM_InstructionSetQueue::~TM_InstructionSetQueue()
{
    delete m_callback;
    for (TM_InstructionSet* set : m_sets)
        delete set;
}

void TM_InstructionSetQueue::SetCallback(TM_QueueCallback* callback)
{
    delete m_callback;
    m_callback = callback;
}

bool TM_InstructionSetQueue::Update(unsigned int now)
{
    // A queue with no sets reports finished, and the manager deletes it.
    if (m_sets.empty())
        return false;
    // A paused queue counts as running, so the walk keeps it and does not advance it.
    if (m_paused)
        return true;
    if (TM_InstructionSet* set = Current()) {
        if (set->Update(now))
            return true;
        // The next set is not updated in this call; it stamps its own start at the next tick.
        ++m_current;
        if (m_current < m_sets.size())
            return true;
    }
    if (m_callback && m_callback->function) {
        // The callback may replace or free this record, or the whole queue
        // (which then stays in memory until the manager's walk is over).
        size_t const count = m_sets.size();
        // The function pointer is copied before the call because the callback may call
        // SetCallback, which deletes the record it came from.
        auto const function = m_callback->function;
        function(m_callback->context, m_transform, m_id);
        // If the callback appended sets, m_current already indexes the first new one. For example,
        // after two sets m_current is 2; the callback appends a third, the size goes from 2 to 3,
        // and the next call runs m_sets[2].
        if (m_sets.size() > count)
            return true;
    }
    if (!m_loop)
        return false;
    // A looping queue without a callback repeats the same sets each time; every set is reset, so
    // each captures its start values again from Initialize's snapshot.
    for (TM_InstructionSet* set : m_sets)
        set->Reset();
    m_current = 0;
    return true;
}

void TM_InstructionSetQueue::Pause(unsigned int now)
{
    // Repeated calls keep the first pause time, so the later Resume shifts the start by the whole
    // paused span.
    if (m_paused)
        return;
    m_paused = true;
    TM_InstructionSet* set = Current();
    // A set that has not started has no start time to shift; it stamps its start at the first
    // Update after Resume.
    if (set && set->HasStarted())
        set->m_pauseTime = now;
}

void TM_InstructionSetQueue::Resume(unsigned int now)
{
    if (!m_paused)
        return;
    m_paused = false;
    TM_InstructionSet* set = Current();
    if (set && set->HasStarted())
        set->m_startTime += now - set->m_pauseTime;
}

// --- The manager ---

TransformManager::Group::~Group()
{
    delete callback;
    for (TM_InstructionSetQueue* queue : queues)
        delete queue;
}

TransformManager::~TransformManager()
{
    // Frees every group without calling any callback.
    Delete();
}

TransformManager::Group* TransformManager::FindGroup(TM_Transform* transform) const
{
    // Linear search. Add reuses an existing group for a known target, so each target has at most
    // one group.
    for (Group* group : m_groups)
        if (group->transform == transform)
            return group;
    return nullptr;
}

TM_InstructionSetQueue* TransformManager::FindQueue(unsigned int queueId) const
{
    if (queueId == 0)
        return nullptr;
    for (Group* group : m_groups)
        for (TM_InstructionSetQueue* queue : group->queues)
            if (queue->m_id == queueId)
                return queue;
    return nullptr;
}

size_t TransformManager::FindGroupFrom(uint64_t serial) const
{
    // The binary search relies on m_groups being in increasing serial order: new groups are
    // appended with a growing m_groupSerial, and erasing an entry keeps the order.
    auto const at = std::lower_bound(m_groups.begin(), m_groups.end(), serial,
                                     [](Group const* group, uint64_t s) { return group->serial < s; });
    // Groups made during this tick count as the end. For example, with serials 3, 5 and 9 and a
    // limit of 8, searching for 5 gives index 1, while searching for 6 finds 9, which is at or
    // past the limit, so it gives the end.
    if (at == m_groups.end() || (*at)->serial >= m_groupLimit)
        return m_groups.size();
    return static_cast<size_t>(at - m_groups.begin());
}

size_t TransformManager::FindQueueFrom(Group const* group, uint64_t serial) const
{
    auto const& queues = group->queues;
    auto const at = std::lower_bound(queues.begin(), queues.end(), serial,
                                     [](TM_InstructionSetQueue const* queue, uint64_t s) { return queue->m_serial < s; });
    if (at == queues.end() || (*at)->m_serial >= m_queueLimit)
        return queues.size();
    return static_cast<size_t>(at - queues.begin());
}

void TransformManager::Discard(size_t position)
{
    Group* group = m_groups[position];
    m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(position));
    // The flag tells a running Update that the list shifted, so it looks up its position again.
    m_groupsChanged = true;
    // During the walk the group may own the queue whose callback is running at this moment, so the
    // group is parked and freed when Update ends.
    if (m_updating)
        m_discarded.push_back(group);
    else
        delete group;
}

void TransformManager::SetIdle(bool idle)
{
    // Does nothing when no window manager exists.
    if (WindowManager* tick = WindowManager::m_instance)
        tick->SetSingletonState(this, idle);
}

unsigned int TransformManager::Add(TM_Transform* transform, TM_InstructionSet* set, TM_TransformCallback* tc,
                                   TM_QueueCallback* qc)
{
    if (!transform || !set) {
        // Everything handed over is the manager's, taken or not.
        LogError("invalid param", str(__FILE__), __LINE__, false);
        delete set;
        delete tc;
        delete qc;
        return 0;
    }
    auto* queue = new TM_InstructionSetQueue(transform, qc);
    // The set captures its start values now, at Add time, not at the first tick.
    set->Initialize(transform);
    queue->m_sets.push_back(set);
    if (Group* group = FindGroup(transform)) {
        // The new queue has the highest serial, so appending it keeps the group's queues in serial
        // order.
        group->queues.push_back(queue);
        m_queuesChanged = true;
        // A null tc keeps the target's existing transform callback.
        if (tc) {
            delete group->callback;
            group->callback = tc;
        }
    } else {
        group = new Group(transform, tc, m_groupSerial++);
        group->queues.push_back(queue);
        m_groups.push_back(group);
        m_groupsChanged = true;
        // The first group wakes the manager. While the manager is paused, Resume decides instead.
        if (!m_paused && m_groups.size() == 1)
            SetIdle(false);
    }
    return queue->m_id;
}

unsigned int TransformManager::Add(unsigned int queueId, TM_InstructionSet* set, TM_QueueCallback* qc)
{
    // A null set is refused the same way as an unknown id.
    TM_InstructionSetQueue* queue = set ? FindQueue(queueId) : nullptr;
    if (!queue) {
        LogError("invalid param", str(__FILE__), __LINE__, false);
        // The set is not freed here; it stays the caller's, as the header states.
        delete qc;
        return 0;
    }
    // The appended set is initialised now, so its start values are the target's values at append
    // time, not when the set begins running.
    set->Initialize(queue->m_transform);
    queue->m_sets.push_back(set);
    if (qc)
        queue->SetCallback(qc);
    return queueId;
}

void TransformManager::Delete(TM_Transform* transform)
{
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i]->transform != transform)
            continue;
        // There is at most one group per target, so the search stops after the first match.
        Discard(i);
        if (m_groups.empty())
            SetIdle(true);
        return;
    }
}

void TransformManager::Delete()
{
    if (m_groups.empty())
        return;
    // Removing from the back makes each erase cheap; inside Update, Discard defers the frees.
    while (!m_groups.empty())
        Discard(m_groups.size() - 1);
    SetIdle(true);
}

void TransformManager::Pause(TM_Transform* transform)
{
    if (Group* group = FindGroup(transform))
        for (TM_InstructionSetQueue* queue : group->queues)
            queue->Pause(DeltaTime::Now());
}

void TransformManager::Resume(TM_Transform* transform)
{
    if (Group* group = FindGroup(transform))
        for (TM_InstructionSetQueue* queue : group->queues)
            queue->Resume(DeltaTime::Now());
}

void TransformManager::Pause()
{
    if (m_paused)
        return;
    m_paused = true;
    SetIdle(true);
    unsigned int const now = DeltaTime::Now();
    // Every queue, including ones already paused one by one, gets the same pause time; queues that
    // are already paused keep their earlier time.
    for (Group* group : m_groups)
        for (TM_InstructionSetQueue* queue : group->queues)
            queue->Pause(now);
}

void TransformManager::Resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    unsigned int const now = DeltaTime::Now();
    for (Group* group : m_groups)
        for (TM_InstructionSetQueue* queue : group->queues)
            queue->Resume(now);
    // The manager stays idle if no group is left to run.
    SetIdle(m_groups.empty());
}

void TransformManager::Loop(unsigned int queueId, bool loop)
{
    if (TM_InstructionSetQueue* queue = FindQueue(queueId))
        queue->m_loop = loop;
}

void TransformManager::Update()
{
    // Reporting idle on every such tick keeps the manager asleep until Add or Resume wakes it.
    if (m_paused || m_groups.empty()) {
        SetIdle(true);
        return;
    }
    unsigned int const now = DeltaTime::Now();
    // What is made from here on waits for the next tick.
    m_groupLimit = m_groupSerial;
    m_queueLimit = TM_InstructionSetQueue::ms_serialIndex;
    m_groupsChanged = false;
    m_queuesChanged = false;
    // While m_updating is set, Discard parks groups instead of deleting them.
    m_updating = true;

    size_t gi = 0;
    while (gi < m_groups.size() && m_groups[gi]->serial < m_groupLimit) {
        Group* group = m_groups[gi];
        uint64_t const g = group->serial;
        bool moved = false;  // the current group is gone; go on with the one at gi

        size_t qi = 0;
        while (qi < group->queues.size() && group->queues[qi]->m_serial < m_queueLimit) {
            TM_InstructionSetQueue* queue = group->queues[qi];
            uint64_t const q = queue->m_serial;
            // The queue's Update may run a callback that adds or deletes groups and queues, so
            // every index held here may be stale afterwards.
            bool const running = queue->Update(now);
            if (m_groupsChanged) {
                // The current group is found again by its serial. If nothing from it onward
                // existed at the start of the tick, the walk ends.
                gi = FindGroupFrom(g);
                if (gi == m_groups.size())
                    goto done;
                m_groupsChanged = false;
                m_queuesChanged = false;
                // The current group was removed and gi now points to the next surviving group;
                // that group is walked from its first queue.
                if (m_groups[gi]->serial != g) {
                    moved = true;
                    break;
                }
                // The group survived, so qi is found again from this queue's serial; this yields
                // the queue itself if it is still there.
                qi = FindQueueFrom(group, q);
            } else if (m_queuesChanged) {
                qi = FindQueueFrom(group, q);
                m_queuesChanged = false;
            }
            // If the queue is no longer at qi, qi already points to the next queue to visit.
            if (qi < group->queues.size() && group->queues[qi] == queue) {
                if (running) {
                    ++qi;
                } else {
                    group->queues.erase(group->queues.begin() + static_cast<std::ptrdiff_t>(qi));
                    delete queue;
                }
            }
        }
        // gi already points to the next group, so it is not advanced.
        if (moved)
            continue;

        if (!group->queues.empty()) {
            ++gi;
            continue;
        }
        if (group->callback && group->callback->function) {
            // A transform callback runs once: it leaves the group before the
            // call, so work it adds to its own target does not call it again
            // when that work ends (a callback handed with the work does).
            std::unique_ptr<TM_TransformCallback> const done(group->callback);
            group->callback = nullptr;
            done->function(done->context, group->transform);
            if (m_groupsChanged) {
                // The callback may have deleted groups, this one included, so the group is looked
                // up again by its serial before it is touched.
                gi = FindGroupFrom(g);
                // The target's group went (its target was destroyed, say):
                // the rest waits for the next tick.
                if (gi == m_groups.size() || m_groups[gi]->serial != g)
                    goto done;
                m_groupsChanged = false;
                m_queuesChanged = false;
            }
            // New queues for the same target keep the group; they start next tick.
            if (!group->queues.empty()) {
                ++gi;
                continue;
            }
        }
        // Erasing leaves gi pointing to the next group. The group is deleted directly because none
        // of its callbacks is running at this point.
        m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(gi));
        delete group;
    }
done:
    m_updating = false;
    // Freeing a parked group also deletes its queues, including any queue whose callback caused
    // the discard.
    for (Group* group : m_discarded)
        delete group;
    m_discarded.clear();
}
