// Millisecond time: the process-wide timer and the pausable clock built on it.
#pragma once

// Milliseconds from a monotonic source, wrapping in 32 bits. All engine
// clocks read this, so a test or the platform layer can drive them together.
unsigned int nbTimer();

// Replaces the time source of nbTimer (a fake clock in tests); null restores
// the monotonic system clock.
using TTimeSource = unsigned int (*)();
void nbSetTimeSource(TTimeSource source);

// The platform timer: milliseconds on nbTimer since the platform layer
// started, and plain nbTimer while it is not running. The platform facade's
// Timer and the tasks that run without a clock both read it, so a time taken
// from one can be compared with the other.
unsigned int nbPlatformTimer();
// Makes the nbTimer reading of now the platform timer's zero (the platform
// data calls it when it is made), or drops that zero again (when it goes).
void nbStartPlatformTimer();
void nbStopPlatformTimer();

// A millisecond clock that can be paused and resumed: while paused it reads
// the time it had when paused, and after Start it goes on from there.
class TClock {
public:
    TClock();
    virtual ~TClock();

    // Runs the clock; the first Start sets its zero, later ones resume.
    void Start();
    // Stops the clock at its current time; true when it was already paused.
    bool Pause();
    bool IsPaused() const { return mPaused; }
    unsigned int GetTime() const;
    // Back to 0 and paused; counts up from 0 at the next Start.
    void Reset();

private:
    // Platform time less the start and the time spent paused.
    unsigned int RunningTime(unsigned int now) const;

    bool mPaused;
    bool mStarted;
    unsigned int mStartTime;
    unsigned int mOffset;
    unsigned int mFrozenTime;
    unsigned int mPausedTotal;
};
