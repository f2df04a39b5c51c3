/*
 * Wraps a recursive pthread mutex in a heap record, so one thread may lock it again without
 * deadlock as long as it unlocks as many times.
 */
#include "nblib/base/mutex.h"

#include <pthread.h>

#include <cstdint>

#include "nblib/base/str.h"

struct TMutexData {
    pthread_mutex_t mMutex;
    str mName;
};

TMutex::TMutex() : mData(new TMutexData) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mData->mMutex, &attr);
    pthread_mutexattr_destroy(&attr);
    // The name is formatted from the record's address.
    mData->mName = str::getFormatted("KelvaneMutex.%08x",
                                     static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(mData)));
}

TMutex::~TMutex() {
    if (!mData)
        return;
    pthread_mutex_destroy(&mData->mMutex);
    delete mData;
    mData = nullptr;
}

bool TMutex::Lock(int) {
    // The argument is ignored and the wait has no limit; false when there is no record or pthread
    // reports an error.
    return mData && pthread_mutex_lock(&mData->mMutex) == 0;
}

void TMutex::Unlock() {
    if (mData)
        pthread_mutex_unlock(&mData->mMutex);
}
