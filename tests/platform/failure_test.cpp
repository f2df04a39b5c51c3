/*
 * Checks that TFailure writes failures as file(line): message, and status text, each with a
 * newline, to standard error.
 */
#include "nblib/platform/failure.h"

#include <gtest/gtest.h>

TEST(Failure, ReportsGoToTheDebugOutput) {
    TFailure failure;
    testing::internal::CaptureStderr();
    failure.Failure("bad operand", 12, "fire.lua");
    failure.Status("Particle Values: (1.000000) ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "fire.lua(12): bad operand\nParticle Values: (1.000000) \n");
}
