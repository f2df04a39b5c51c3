#include "nblib/platform/flashhost.h"

#include <gtest/gtest.h>

// No movie player exists here: starting fails, so the caller falls back.
TEST(FlashHost, StartingReportsFailure) {
    testing::internal::CaptureStderr();
    TFlashHost host("flash/intro.swf");
    EXPECT_FALSE(host.Start(false, true, false));
    EXPECT_FALSE(host.IsPlaying());
    host.Stop();
    EXPECT_FALSE(gbFlashPlaying);
    testing::internal::GetCapturedStderr();
}
