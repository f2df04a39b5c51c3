// The frame-rate line written to the debug output when the environment
// variable KELVANE_SHOWFPS exists: a ring of the last 15 frame times, and
// at most one line a second.
#pragma once

class TFrameRateLine {
public:
    static constexpr int kFrames = 15;

    // Reads the environment once.
    TFrameRateLine();
    explicit TFrameRateLine(bool enabled) : mEnabled(enabled) {}

    // Records a frame shown at now (milliseconds); true with the rate in
    // *fps when a line is due.
    bool Frame(unsigned int now, float* fps);
    // Frame, and writes the line when one is due.
    void FrameAndReport(unsigned int now);

private:
    bool mEnabled;
    unsigned int mTimes[kFrames] = {};
    int mIndex = 0;
    unsigned int mLastLine = 0;
};
