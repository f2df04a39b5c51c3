#include "nblib/script/task.h"

#include <algorithm>

#include "nblib/base/clock.h"

namespace {

// Removes the first entry of the task from a request list; true when found.
bool RemoveFirst(std::vector<TTask*>& requests, TTask* task)
{
    auto it = std::find(requests.begin(), requests.end(), task);
    if (it == requests.end())
        return false;
    requests.erase(it);
    return true;
}

}  // namespace

void TTaskList::AdoptTask(TTask* task)
{
    if (task)
        mTasks.push_back(task);
}

bool TTaskList::IsOrphanRequested(TTask* task) const
{
    return !mOrphanRequests.empty() &&
           std::find(mOrphanRequests.begin(), mOrphanRequests.end(), task) != mOrphanRequests.end();
}

bool TTaskList::OrphanTask(TTask* task)
{
    auto it = std::find(mTasks.begin(), mTasks.end(), task);
    if (it == mTasks.end())
        return false;
    if (mIterating)
        mOrphanRequests.push_back(task);
    else
        mTasks.erase(it);
    return true;
}

void TTaskList::DestroyAll()
{
    if (mIterating) {
        for (TTask* task : mTasks) {
            mOrphanRequests.push_back(task);
            mDeleteRequests.push_back(task);
        }
        return;
    }
    // Take the lists first: a destructor may adopt into this list again.
    std::list<TTask*> tasks;
    tasks.swap(mTasks);
    std::vector<TTask*> orphans;
    orphans.swap(mOrphanRequests);
    std::vector<TTask*> deletes;
    deletes.swap(mDeleteRequests);
    for (TTask* task : tasks) {
        if (std::find(orphans.begin(), orphans.end(), task) == orphans.end())
            delete task;
    }
    for (TTask* task : deletes)
        delete task;
}

void TTaskList::DoAll(TTask::ETaskContext context)
{
    bool const outer = !mIterating;
    mIterating = true;
    // std::list keeps the iterator of the current element valid while tasks
    // are appended, so tasks adopted during the pass are reached too; the
    // only removal during a pass is the current element's own, below.
    for (auto it = mTasks.begin(); it != mTasks.end();) {
        TTask* task = *it;
        if (IsOrphanRequested(task) || !task->Ready(context) || task->DoTask()) {
            ++it;
            continue;
        }
        it = mTasks.erase(it);
        RemoveFirst(mDeleteRequests, task);
        // A finished task is gone: forget any orphan request for it, so that
        // a new task allocated at the same address is not orphaned by it.
        while (RemoveFirst(mOrphanRequests, task)) {
        }
        delete task;
    }
    if (!outer)
        return;  // a nested pass: the outer one finishes the requests
    mIterating = false;
    if (!mOrphanRequests.empty()) {
        std::vector<TTask*> orphans;
        orphans.swap(mOrphanRequests);
        for (TTask* task : orphans)
            OrphanTask(task);
    }
    if (!mDeleteRequests.empty()) {
        std::vector<TTask*> deletes;
        deletes.swap(mDeleteRequests);
        for (TTask* task : deletes)
            delete task;
    }
}

TAnimTask::TAnimTask(TClock* clock) : mClock(clock)
{
    mNextRunTime = GetTime();
}

unsigned int TAnimTask::GetTime() const
{
    return mClock ? mClock->GetTime() : nbPlatformTimer();
}

bool TAnimTask::Ready(ETaskContext context)
{
    if (context == kDrawPass)
        return mRunOnDraw;
    if (mNextRunTime == kPaused)
        return false;
    return static_cast<int>(GetTime() - mNextRunTime) >= 0;
}

bool TAnimTask::DoTask()
{
    unsigned int const now = GetTime();
    if (static_cast<int>(now - mNextRunTime) > kResyncLimit)
        mNextRunTime = GetTime();
    for (;;) {
        mNextRunTime = mFromNow ? now + mPeriod : mNextRunTime + mPeriod;
        if (!Animate())
            return false;
        // Without a period there is nothing to catch up; looping would never end.
        if (!mCatchUp || mPeriod == 0 || now <= mNextRunTime)
            return true;
    }
}

void TAnimTask::SetDelay(unsigned int delay, bool repeat, bool fromNow, bool catchUp)
{
    mFromNow = fromNow;
    mCatchUp = catchUp;
    if (!fromNow && mNextRunTime != kPaused)
        mNextRunTime += delay;
    else
        mNextRunTime = GetTime() + delay;
    mPeriod = repeat ? delay : 0;
}

void TAnimTask::Pause()
{
    mNextRunTime = kPaused;
    mRunOnDraw = false;
}

int TAnimTask::GetTimeUntilReady() const
{
    if (mNextRunTime == kPaused)
        return -1;
    return static_cast<int>(GetTime() - mNextRunTime);
}

void TAnimTask::SetClock(TClock* clock)
{
    if (mNextRunTime == kPaused) {
        mClock = clock;
        return;
    }
    unsigned int const remaining = mNextRunTime - GetTime();
    mClock = clock;
    mNextRunTime = GetTime() + remaining;
}
