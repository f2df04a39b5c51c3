/*
 * Tests the static configuration store: a miss returns the caller's fallback, keys match
 * case-sensitively, IsEnabled reads a leading number, and two keys have side effects, the cheat
 * check and the line-wrap hook.
 */
#include <gtest/gtest.h>

#include "nblib/base/config.h"

namespace {

class Config : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // The store and both hooks are static, so they are reset before and after every test to keep
    // the tests independent of each other.
    static void Reset()
    {
        TConfig::Clear();
        TConfig::SetCheatDecrypter(nullptr);
        TConfig::SetLegacyLineWrapHook(nullptr);
    }
};

str Get(char const* key, char const* fallback)
{
    return TConfig::GetConfig(str(key), str(fallback));
}

TEST_F(Config, MissAndEmptyValue)
{
    EXPECT_STREQ(Get("absent", "dflt").c_str(), "dflt");
    // A miss does not insert the key.
    EXPECT_STREQ(Get("absent", "other").c_str(), "other");
    TConfig::SetConfig(str("empty"), str(""));
    // An empty stored value is still a hit, so the fallback is not used.
    EXPECT_STREQ(Get("empty", "dflt").c_str(), "");
    TConfig::SetConfig(str("k"), str("one"));
    TConfig::SetConfig(str("k"), str("two"));
    EXPECT_STREQ(Get("k", "").c_str(), "two");
    TConfig::Clear();
    EXPECT_STREQ(Get("k", "gone").c_str(), "gone");
}

TEST_F(Config, KeysKeepTheirCase)
{
    TConfig::SetConfig(str(TConfig::kUTF8Mode), str("1"));
    // Lookups are case-sensitive: the mixed-case spelling misses while the lowercase one finds the
    // value stored under the constant.
    EXPECT_STREQ(Get("UTF8Mode", "none").c_str(), "none");
    EXPECT_TRUE(TConfig::IsEnabled(str("utf8mode")));
}

TEST_F(Config, IsEnabledReadsANumber)
{
    struct {
        char const* value;
        bool enabled;
    } cases[] = {{"1", true}, {"12", true}, {"-3", true}, {"7abc", true},
                 {"", false}, {"0", false}, {"abc", false}, {nullptr, false}};
    // A leading integer decides: "7abc" is enabled, while an empty, non-numeric, zero or absent
    // value is not.
    for (auto const& c : cases) {
        TConfig::Clear();
        if (c.value)
            TConfig::SetConfig(str("flag"), str(c.value));
        EXPECT_EQ(TConfig::IsEnabled(str("flag")), c.enabled) << (c.value ? c.value : "(absent)");
    }
}

// Stands in for the cipher: the "code" deciphers to its own reverse.
str Reverse(str key, str text)
{
    // The decrypter receives the stored encryption key together with the cheat code.
    EXPECT_STREQ(key.c_str(), "key123456789");
    std::string s(text.c_str());
    return str(std::string(s.rbegin(), s.rend()).c_str());
}

TEST_F(Config, CheatModeNeedsCodeKeyAndMatchingId)
{
    TConfig::SetCheatDecrypter(Reverse);
    TConfig::SetConfig(str(TConfig::kComputerId), str("ABCD"));
    TConfig::SetConfig(str(TConfig::kCheatCode), str("DCBA"));
    EXPECT_STREQ(Get("cheatmode", "unset").c_str(), "unset");  // no key yet
    TConfig::SetConfig(str(TConfig::kEncryptionKey), str("key123456789"));
    // Once the key is set, the code deciphers to ABCD, which matches the computer id, so cheatmode
    // reads 1.
    EXPECT_STREQ(Get("cheatmode", "unset").c_str(), "1");
    EXPECT_STREQ(Get("cheatcode", "").c_str(), "DCBA");  // kept enciphered
    TConfig::SetConfig(str(TConfig::kCheatCode), str("XXXX"));
    // A different code is checked again when it is set and gives 0.
    EXPECT_STREQ(Get("cheatmode", "unset").c_str(), "0");
    // Other keys do not re-evaluate it.
    TConfig::SetConfig(str(TConfig::kComputerId), str("XXXX"));
    EXPECT_STREQ(Get("cheatmode", "unset").c_str(), "0");
}

int gWrapCalls = 0;

TEST_F(Config, LegacyLineWrapSwitchesOnWhateverTheValue)
{
    gWrapCalls = 0;
    TConfig::SetLegacyLineWrapHook([] { ++gWrapCalls; });
    TConfig::SetConfig(str("legacylinewrap"), str("0"));
    EXPECT_EQ(gWrapCalls, 1);
    TConfig::SetConfig(str("other"), str("1"));
    EXPECT_EQ(gWrapCalls, 1);
}

}  // namespace
