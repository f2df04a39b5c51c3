#include "nblib/base/thread.h"

#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>

struct TThreadData {
    // Shared with the running procedure, so the flag outlives whichever lets go last.
    std::shared_ptr<std::atomic<bool>> mStop = std::make_shared<std::atomic<bool>>(false);
    std::thread mThread;
};

TThread::TThread() : mData(new TThreadData) {}

TThread::~TThread() {
    if (!mData)
        return;
    StopTask();
    delete mData;
    mData = nullptr;
}

int TThread::StartTask() {
    if (!mData)
        return EINVAL;
    if (mData->mThread.joinable())
        return EBUSY;
    try {
        mData->mThread = std::thread(&TThread::Run, this);
    } catch (std::system_error const& e) {
        return e.code().value() ? e.code().value() : EAGAIN;
    }
    return 0;
}

void TThread::Run(TThread* self) {
    std::shared_ptr<std::atomic<bool>> stop = self->mData->mStop;
    self->Task(stop.get());
}

void TThread::StopTask() {
    if (!mData || !mData->mThread.joinable())
        return;
    mData->mStop->store(true);
    if (mData->mThread.get_id() == std::this_thread::get_id()) {
        // Stopped from inside its own task: it cannot wait for itself.
        mData->mThread.detach();
    } else {
        mData->mThread.join();
    }
    mData->mStop->store(false);
}
