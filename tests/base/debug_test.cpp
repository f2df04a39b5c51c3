/*
 * Checks that WriteDbg prints one newline-terminated line to standard error at any length, how
 * SafeString treats high bytes, and that the memory counters stay at zero.
 */
#include "nblib/base/debug.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Debug, WriteDbgWritesOneLineToStandardError) {
    testing::internal::CaptureStderr();
    WriteDbg("value %d here", 3);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "value 3 here\n");
}

TEST(Debug, WriteDbgIsNotLimitedToAFixedBuffer) {
    std::string longText(20000, 'w');
    testing::internal::CaptureStderr();
    WriteDbg("[%s]", longText.c_str());
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "[" + longText + "]\n");
}

TEST(Debug, SafeString) {
    struct Case { str text; bool safe; };
    // These cases pass ASCII and bytes up to 0xBF, and fail the texts holding 0xC0, 0xC3 or 0xFF.
    Case const cases[] = {
        {str("plain ASCII, with punctuation!"), true},
        {str(""), true},
        {str(), true},
        {str("caf\xC3\xA9"), false},
        {str("\x7F\x80\xBF"), true},  // continuation bytes alone are not lead bytes
        {str("\xC0"), false},
        {str("\xFF"), false},
        // The text ends at its first NUL; what follows is not part of it.
        {str("ab\0\xC3\xA9", 4), true},
    };
    for (Case const& k : cases)
        EXPECT_EQ(SafeString(k.text), k.safe) << k.text.c_str();
}

TEST(Debug, MemoryCountersAreNotKept) {
    // Even after a reset with a path that does not exist, both counters read zero.
    ResetDbg("/nonexistent");
    EXPECT_EQ(nbGetTotalAllocated(), 0);
    EXPECT_EQ(nbGetMaxAllocated(), 0);
}

}  // namespace
