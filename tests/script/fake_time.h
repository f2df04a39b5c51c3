// A settable process timer for tests: every engine clock reads it, so no
// test sleeps.
#pragma once

#include <gtest/gtest.h>

#include "nblib/base/clock.h"

namespace faketime {

inline unsigned int gNow = 0;
inline unsigned int Now() { return gNow; }

class FakeTimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        gNow = 10000;
        nbSetTimeSource(&Now);
    }
    void TearDown() override { nbSetTimeSource(nullptr); }
    static void Advance(unsigned int ms) { gNow += ms; }
};

}  // namespace faketime
