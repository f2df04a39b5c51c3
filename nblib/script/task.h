// Tasks: units of work with a readiness test and a step, run by the task list
// that owns them. TAnimTask adds a schedule on a millisecond clock.
#pragma once

#include <cstddef>
#include <list>
#include <vector>

class TClock;

class TTask {
public:
    // The kind of pass that runs a task list.
    enum ETaskContext {
        kFramePass = 0,  // the idle step and each frame event
        kDrawPass = 1,   // just before a frame is drawn
    };

    virtual ~TTask() {}
    virtual bool Ready(ETaskContext) { return true; }
    // False means finished: the list removes and deletes the task.
    virtual bool DoTask() = 0;
};

// Owns its tasks and runs them in order. Any change of the list from inside a
// running task (adopting, orphaning, destroying everything) is safe: removals
// made during a pass are deferred to its end.
class TTaskList {
public:
    TTaskList() {}
    ~TTaskList() { DestroyAll(); }
    TTaskList(TTaskList const&) = delete;
    TTaskList& operator=(TTaskList const&) = delete;

    // Appends the task (null is ignored); the list owns it from now on. A
    // task adopted during a pass runs in that same pass.
    void AdoptTask(TTask* task);
    // Takes the task back without deleting it; false when it is not here.
    // During a pass it is skipped from now on and removed at the pass's end.
    bool OrphanTask(TTask* task);
    // Deletes every task; during a pass nothing more of them runs and they
    // are deleted when the pass ends.
    void DestroyAll();
    void DoAll(TTask::ETaskContext context);

    bool IsEmpty() const { return mTasks.empty(); }
    size_t GetCount() const { return mTasks.size(); }

private:
    bool IsOrphanRequested(TTask* task) const;

    bool mIterating = false;
    std::list<TTask*> mTasks;
    std::vector<TTask*> mOrphanRequests;
    std::vector<TTask*> mDeleteRequests;
};

// A task run against a millisecond clock: a next run time, an optional
// period, catch-up of missed periods and a resynchronisation after stalls.
class TAnimTask : public TTask {
public:
    static constexpr unsigned int kPaused = 0xFFFFFFFFu;
    // A task later than this many milliseconds restarts its schedule.
    static constexpr int kResyncLimit = 1000;

    // The clock is not owned; null means the platform timer. The new task is
    // due at once and runs every pass until SetDelay says otherwise.
    explicit TAnimTask(TClock* clock);

    bool Ready(ETaskContext context) override;
    bool DoTask() override;
    // The timed work; false finishes the task.
    virtual bool Animate() = 0;

    // A paused task, or one with fromNow, is scheduled from now; a running
    // one from its previous schedule. repeat makes delay the period.
    void SetDelay(unsigned int delay, bool repeat, bool fromNow, bool catchUp);
    // Never ready in a frame pass until SetDelay; also clears run on draw.
    void Pause();
    void RunOnDraw(bool run) { mRunOnDraw = run; }
    // The task's clock now.
    unsigned int GetTime() const;
    // -1 when paused, else now - next run time (negative while waiting).
    int GetTimeUntilReady() const;
    // Moves to another clock keeping the distance to the next run.
    void SetClock(TClock* clock);
    TClock* GetClock() const { return mClock; }
    unsigned int GetNextRunTime() const { return mNextRunTime; }
    unsigned int GetPeriod() const { return mPeriod; }

private:
    bool mRunOnDraw = false;
    unsigned int mNextRunTime;
    unsigned int mPeriod = 0;
    bool mFromNow = false;
    bool mCatchUp = false;
    TClock* mClock;
};
