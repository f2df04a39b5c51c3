// A worker thread: derive, implement Task, call StartTask. The derived
// destructor calls StopTask first: the task is code of the derived class and
// must have returned before the derived part of the object is gone.
#pragma once

#include <atomic>

struct TThreadData;

class TThread {
public:
    TThread();
    // Raises the stop flag and waits for the task to return.
    virtual ~TThread();
    TThread(TThread const&) = delete;
    TThread& operator=(TThread const&) = delete;

    // Runs Task on a new thread; 0 on success, else the system's error code
    // (EBUSY while a task of this object is still running).
    int StartTask();

protected:
    // The work. It must poll *stop and return soon after it becomes true.
    virtual void Task(std::atomic<bool>* stop) = 0;

    // Raises the stop flag, waits for the task to return and lowers the flag.
    void StopTask();

private:
    static void Run(TThread* self);

    TThreadData* mData;
};
