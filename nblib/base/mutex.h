// The engine's lock: recursive, so the holder may lock it again.
#pragma once

struct TMutexData;

class TMutex {
public:
    TMutex();
    virtual ~TMutex();
    TMutex(TMutex const&) = delete;
    TMutex& operator=(TMutex const&) = delete;

    // Waits for the lock without limit (the timeout is not used); true when
    // it was obtained.
    bool Lock(int timeout = 0);
    // Releases one level; unlock as often as locked.
    void Unlock();

private:
    TMutexData* mData;
};
