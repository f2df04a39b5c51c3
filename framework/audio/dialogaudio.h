// How character dialogues reach the framework's audio: adding a sound-list
// name, playing an id once (no loop, no lead time) with a completion
// callback, and stopping, pausing, resuming and releasing it. A table of
// calls, so that the dialogues do not depend on how sounds are kept; tests
// put their own calls in. Calls left null behave as if no sound were
// listed: Add gives 0 and the rest do nothing.
#pragma once

#include "nblib/base/str.h"

class TSoundCallBack;

struct DialogAudio {
    unsigned int (*add)(str const& name) = nullptr;
    // callback may be null (played with a default record). False when
    // nothing plays.
    bool (*play)(unsigned int id, TSoundCallBack* callback) = nullptr;
    void (*stop)(unsigned int id) = nullptr;
    void (*pause)(unsigned int id) = nullptr;
    void (*resume)(unsigned int id) = nullptr;
    // Balances one add.
    void (*release)(unsigned int id) = nullptr;
    // The callback is going away: nothing may call it any more.
    void (*forget)(TSoundCallBack* callback) = nullptr;
    // Whether a check already reported the name as not listed, saying
    // where it was written.
    bool (*reported)(str const& name) = nullptr;

    static DialogAudio& Current();

    unsigned int Add(str const& name) const { return add ? add(name) : 0; }
    bool Reported(str const& name) const { return reported && reported(name); }
    bool Play(unsigned int id, TSoundCallBack* callback) const { return play && id != 0 && play(id, callback); }
    void Stop(unsigned int id) const
    {
        if (stop && id != 0)
            stop(id);
    }
    void Pause(unsigned int id) const
    {
        if (pause && id != 0)
            pause(id);
    }
    void Resume(unsigned int id) const
    {
        if (resume && id != 0)
            resume(id);
    }
    void Forget(TSoundCallBack* callback) const
    {
        if (forget && callback)
            forget(callback);
    }
    void Release(unsigned int id) const
    {
        if (release && id != 0)
            release(id);
    }
};
