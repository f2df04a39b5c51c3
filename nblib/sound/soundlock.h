// The sound engine's two locks, both recursive. The manager's mutex guards
// the manager, every stream and every source and buffer; the data-source
// lock guards the decoders and memory blocks while they are read. The order
// is always the manager's mutex first: nothing takes it while holding the
// data-source lock.
#pragma once

#include "nblib/base/mutex.h"

class SoundManagerMutex {
public:
    static TMutex mMutex;
};

class TLockSoundMutex {
public:
    static TMutex mMutex;
};

// Holds one of the locks for a scope.
template <TMutex& M> class TSoundMutexHold {
public:
    TSoundMutexHold() { M.Lock(); }
    ~TSoundMutexHold() { M.Unlock(); }
    TSoundMutexHold(TSoundMutexHold const&) = delete;
    TSoundMutexHold& operator=(TSoundMutexHold const&) = delete;
};

using TSoundLock = TSoundMutexHold<SoundManagerMutex::mMutex>;
using TSourceReadLock = TSoundMutexHold<TLockSoundMutex::mMutex>;
