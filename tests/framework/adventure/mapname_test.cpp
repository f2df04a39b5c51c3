// Numbered names from several numbers: the journal's entry ids are made of a
// location and a line. The format may use fewer numbers than given (as
// printf leaves surplus arguments), never more, and nothing but integer
// conversions.
#include <gtest/gtest.h>

#include <string>

#include "framework/adventure/mapscript.h"

namespace {

TEST(NumberedNameTest, SeveralNumbersFillTheConversionsInOrderOrTheFormatIsRefused)
{
    struct Case {
        char const* format;
        char const* name;  // null: refused
    } const cases[] = {
        {"journal_%d_%d", "journal_3_14"},
        {"j%02d-%-3i|", "j03-14 |"},
        {"50%% %d", "50% 3"},
        // Surplus numbers are unused; the journal's own loop stops the
        // repeats such a mask makes.
        {"journal_%d", "journal_3"},
        {"journal", "journal"},
        {"%d%d%d", nullptr},
        {"%s_%d", nullptr},
        {"%d_%n", nullptr},
        {"%d_%ld", nullptr},
        {"%d_%.2d", nullptr},
        {"%d_%*d", nullptr},
        {"%d_", "3_"},
        {"%d_%", nullptr},
    };
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        str name("old");
        bool const made = nbFormatNumberedName(str(c.format), {3, 14}, "Entry", &name);
        std::string const said = testing::internal::GetCapturedStderr();
        if (c.name) {
            EXPECT_TRUE(made) << c.format;
            EXPECT_EQ(std::string(name.c_str()), c.name);
            EXPECT_EQ(said, "");
        } else {
            EXPECT_FALSE(made) << c.format;
            EXPECT_EQ(name.length(), 0u) << c.format;
            EXPECT_NE(said.find("Entry is not a numbered name"), std::string::npos) << c.format << said;
        }
    }
}

TEST(NumberedNameTest, ANameThatWouldBeTooLongIsRefused)
{
    std::string const format = std::string(300, 'a') + "%250d%250d";
    testing::internal::CaptureStderr();
    str name("old");
    EXPECT_FALSE(nbFormatNumberedName(str(format.c_str()), {1, 2}, "Entry", &name));
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(name.length(), 0u);
    EXPECT_NE(said.find("Entry is too long"), std::string::npos) << said;
}

}  // namespace
