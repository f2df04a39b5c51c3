// The error log (standard error, where LogError and WriteDbg write) captured
// around one piece of code, for the suites that check what is reported.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// What run wrote to the error log while it ran.
template <class Run>
std::string ErrorLogOf(Run&& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

}  // namespace testsupport
