/*
 * Supplies the process timer, which reads an installed source or else a monotonic clock, and the
 * platform timer, measured from a stored zero. TClock's reading is time since its start less total
 * paused time, and Start and Pause fold each pause into that total.
 */
#include "nblib/base/clock.h"

#include <atomic>
#include <chrono>

namespace {

unsigned int MonotonicMs() {
    // Counted from the first call, so the 32-bit value wraps only after 49 days of running.
    static auto const origin = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - origin;
    return static_cast<unsigned int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::atomic<TTimeSource> gTimeSource{nullptr};
std::atomic<unsigned int> gPlatformZero{0};

}  // namespace

unsigned int nbTimer() {
    // The source may be swapped from any thread; the atomic load yields either the old or the new
    // pointer whole.
    TTimeSource source = gTimeSource.load(std::memory_order_relaxed);
    return source ? source() : MonotonicMs();
}

void nbSetTimeSource(TTimeSource source) {
    gTimeSource.store(source, std::memory_order_relaxed);
}

unsigned int nbPlatformTimer() {
    // Unsigned subtraction keeps the difference right across a wrap of nbTimer; with the zero
    // dropped to 0 this is plain nbTimer.
    return nbTimer() - gPlatformZero.load(std::memory_order_relaxed);
}

void nbStartPlatformTimer() {
    gPlatformZero.store(nbTimer(), std::memory_order_relaxed);
}

void nbStopPlatformTimer() {
    gPlatformZero.store(0, std::memory_order_relaxed);
}

TClock::TClock()
    : mPaused(true), mStarted(false), mStartTime(0), mOffset(0), mFrozenTime(0), mPausedTotal(0) {}

TClock::~TClock() = default;

unsigned int TClock::RunningTime(unsigned int now) const {
    // All terms are unsigned and wrap together, so the result holds while the true running time
    // fits in 32 bits.
    return now - mStartTime + mOffset - mPausedTotal;
}

void TClock::Start() {
    if (!mPaused)
        return;
    mPaused = false;
    unsigned int now = nbTimer();
    // e.g. paused when reading 500 and resumed when the running time would read 800: 300 joins the
    // paused total and the clock reads 500 again.
    if (!mStarted) {
        mStarted = true;
        mStartTime = now;
        mOffset = 0;
        mFrozenTime = 0;
        mPausedTotal = 0;
    } else {
        // Count the pause as paused time, so the clock resumes at the frozen value.
        mPausedTotal += RunningTime(now) - mFrozenTime;
    }
}

bool TClock::Pause() {
    if (mPaused)
        return true;
    mFrozenTime = RunningTime(nbTimer());
    mPaused = true;
    return false;
}

unsigned int TClock::GetTime() const {
    return mPaused ? mFrozenTime : RunningTime(nbTimer());
}

// mStarted is kept, so the next Start resumes, adding the time since this reset to the paused
// total; the clock still counts up from 0.
void TClock::Reset() {
    mStartTime = nbTimer();
    mOffset = 0;
    mFrozenTime = 0;
    mPausedTotal = 0;
    mPaused = true;
}
