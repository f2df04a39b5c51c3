/*
 * Keeps the last 15 frame times in a ring and computes a rate over each lap when the ring wraps.
 */
#include "nblib/platform/framerate.h"

#include <cstdlib>

#include "nblib/base/debug.h"

TFrameRateLine::TFrameRateLine() : mEnabled(getenv("KELVANE_SHOWFPS") != nullptr) {}

bool TFrameRateLine::Frame(unsigned int now, float* fps) {
    if (!mEnabled) return false;
    mTimes[mIndex] = now;
    mIndex = (mIndex + 1) % kFrames;
    // Reports only on a wrap back to slot 0 that comes more than 1000 ms after the last line; e.g.
    // a 500 ms lap gives 15000 / 500 = 30.
    if (mIndex != 0 || now - mLastLine <= 1000) return false;
    mLastLine = now;
    unsigned int span = now - mTimes[0];
    // Fifteen frames within one millisecond give no meaningful rate.
    if (span == 0) return false;
    *fps = 15000.0f / static_cast<float>(span);
    return true;
}

void TFrameRateLine::FrameAndReport(unsigned int now) {
    float fps = 0;
    if (Frame(now, &fps)) WriteDbg("fps: %f", fps);
}
