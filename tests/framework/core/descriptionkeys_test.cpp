/*
 * Checks the description-key registry: schemas are registered by name with an optional base, a
 * summary and key entries, then looked up by name and searched for keys. A key is found by exact
 * name, through the chain of bases, or by matching a numbered pattern such as "gem%d".
 */
#include "framework/core/descriptionkeys.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DescriptionKeys, KeysAreFoundInTheSchemaItsBasesAndByNumberedPattern)
{
    nbRegisterDescriptionSchema({"TestBase", nullptr, "a base", {{"x", TKeyKind::Number, false, "left edge"}}});
    // TestGame names TestBase as its base, so "x" is found through it.
    nbRegisterDescriptionSchema({"TestGame", "TestBase", "a game",
        {{"gem%d", TKeyKind::Table, false, "a gem", "TestGame.gem"},
         {"slot%02d", TKeyKind::Table, false, "a slot"},
         {"layers", TKeyKind::Table, true, "layers", "TestGame.layer[]"}}});
    TDescriptionSchema const* game = nbFindDescriptionSchema("TestGame");
    ASSERT_NE(game, nullptr);

    struct Case { char const* key; char const* found; };
    // By these cases "%d" rejects a leading zero (gem0), and "%02d" accepts slot00 and slot123 but
    // not slot7 or slot007.
    Case const cases[] = {
        {"layers", "layers"}, {"x", "x"}, {"gem1", "gem%d"}, {"gem12", "gem%d"},
        {"gem", nullptr}, {"gem0", nullptr}, {"gem1x", nullptr}, {"gemx", nullptr}, {"y", nullptr},
        {"slot00", "slot%02d"}, {"slot07", "slot%02d"}, {"slot123", "slot%02d"}, {"slot0", nullptr},
        {"slot7", nullptr}, {"slot007", nullptr}, {"slot", nullptr}, {"slot01a", nullptr},
    };
    for (Case const& c : cases) {
        TDescriptionKey const* key = nbFindDescriptionKey(*game, c.key);
        if (c.found) {
            ASSERT_NE(key, nullptr) << c.key;
            EXPECT_STREQ(key->name, c.found) << c.key;
        } else {
            EXPECT_EQ(key, nullptr) << c.key;
        }
    }
}

TEST(DescriptionKeys, ASchemaNamingItselfAsBaseEndsTheSearch)
{
    // The base names the schema itself, so a missing key must end as null rather than loop.
    nbRegisterDescriptionSchema({"TestLoop", "TestLoop", "loops", {{"a", TKeyKind::Any, false, "a"}}});
    TDescriptionSchema const* loop = nbFindDescriptionSchema("TestLoop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(nbFindDescriptionKey(*loop, "b"), nullptr);
    EXPECT_NE(nbFindDescriptionKey(*loop, "a"), nullptr);
}

TEST(DescriptionKeys, ALaterRegistrationReplacesAndTheListIsSorted)
{
    nbRegisterDescriptionSchema({"TestZ", nullptr, "first", {}});
    nbRegisterDescriptionSchema({"TestA", nullptr, "a", {}});
    nbRegisterDescriptionSchema({"TestZ", nullptr, "second", {}});
    EXPECT_STREQ(nbFindDescriptionSchema("TestZ")->summary, "second");
    auto const all = nbDescriptionSchemas();
    // Strictly increasing neighbours also prove that the re-registered TestZ is listed only once.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(std::strcmp(all[i - 1]->name, all[i]->name), 0);
    EXPECT_EQ(nbFindDescriptionSchema(nullptr), nullptr);
}

} // namespace
