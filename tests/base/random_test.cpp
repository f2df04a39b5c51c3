/*
 * Checks that TRandom's 32-bit outputs equal those of the standard mt19937 engine for single-word
 * seeds, that array seeding and an unseeded generator give fixed reference sequences, and that
 * RandFloat and RandRange turn outputs into exact, in-range values. Draw is the shared helper that
 * pulls consecutive Rand32 outputs into a vector, so whole sequences compare in one check. Each
 * test builds its own generators, so no generator state passes from one test to the next.
 */
#include "nblib/base/random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Keeps outputs in draw order, so two vectors are equal only when both generators gave the same
// sequence; n of 0 gives an empty vector.
std::vector<unsigned int> Draw(TRandom& r, int n) {
    std::vector<unsigned int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(r.Rand32());
    return out;
}

TEST(Random, ReferenceSequences) {
    TRandom seeded;
    seeded.Seed(5489);
    EXPECT_EQ(Draw(seeded, 5), (std::vector<unsigned int>{3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u}));

    TRandom arrayed;
    unsigned long const key[4] = {0x123, 0x234, 0x345, 0x456};
    arrayed.SeedArray(key, 4);
    EXPECT_EQ(Draw(arrayed, 5), (std::vector<unsigned int>{1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u}));

    TRandom fixed;
    // A generator that is never seeded starts from one fixed state, which is why
    // DefaultGeneratorsAgree can compare two fresh instances.
    EXPECT_EQ(Draw(fixed, 5), (std::vector<unsigned int>{3734551226u, 2527198112u, 2434004870u, 2988870278u, 16261114u}));
}

TEST(Random, MatchesTheStandardEngineAcrossRegenerations) {
    // The single-word seeding is the one the standard library's mt19937 uses.
    for (unsigned int seed : {0u, 1u, 5489u, 0xFFFFFFFFu}) {
        TRandom r;
        r.Seed(seed);
        std::mt19937 reference(seed);
        // 2000 draws run past mt19937's 624-word state several times, so each refill of the state
        // is compared too, not just the first batch.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(r.Rand32(), reference()) << "seed " << seed << " output " << i;
    }
    TRandom r;
    r.Seed(5489);
    // 9999 discarded draws plus the one checked below make the 10000th output.
    for (int i = 0; i < 9999; ++i)
        r.Rand32();
    EXPECT_EQ(r.Rand32(), 4123659995u);  // the standard's 10000th output
}

TEST(Random, SeedingOnlyUsesLowWordsAndRestarts) {
    unsigned long const narrow[2] = {7, 9};
    // When unsigned long is wider than 32 bits, the first word gets extra bits above bit 31; equal
    // draws then show that only the low 32 bits of each key word are used. With a 32-bit long both
    // keys are identical.
    unsigned long const wide[2] = {7 | (sizeof(unsigned long) > 4 ? (0xABCDul << 16 << 16) : 0ul), 9};
    TRandom a, b;
    a.SeedArray(narrow, 2);
    b.SeedArray(wide, 2);
    EXPECT_EQ(Draw(a, 10), Draw(b, 10));
    // Reseeding mid-sequence starts over.
    TRandom c;
    c.Seed(42);
    std::vector<unsigned int> first = Draw(c, 700);
    c.Seed(42);
    EXPECT_EQ(Draw(c, 700), first);
    // Longer keys than the state are mixed in too.
    std::vector<unsigned long> longKey(700, 1);
    TRandom d, e;
    d.SeedArray(longKey.data(), 700);
    // Only the last of 700 words differs, so a different output shows that words past the state
    // size still affect the seed.
    longKey[699] = 2;
    e.SeedArray(longKey.data(), 700);
    EXPECT_NE(Draw(d, 3), Draw(e, 3));
    TRandom empty;
    empty.SeedArray(nullptr, 0);  // no words: seeded from the fixed start value alone
    // Only shows that drawing works after an empty key; no value is expected.
    EXPECT_EQ(Draw(empty, 1).size(), 1u);
}

TEST(Random, DefaultGeneratorsAgree) {
    TRandom a, b;
    EXPECT_EQ(Draw(a, 1000), Draw(b, 1000));
}

// Copies the float's bytes into an integer so results are compared bit for bit rather than by
// value with a tolerance.
unsigned int Bits(float f) {
    unsigned int u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

TEST(Random, RandFloatExactValues) {
    // Outputs of Seed(5489) and the float each becomes, bit for bit.
    struct Case { unsigned int output; unsigned int floatBits; };
    Case const cases[] = {
        {3499211612u, 0x3f5091bbu},
        {581869302u, 0x3e0aba7cu},
        {3890346734u, 0x3f67e1fau},
        {3586334585u, 0x3f55c31fu},
        {545404204u, 0x3e0208d4u},
        {4161255391u, 0x3f7807b7u},
    };
    TRandom outputs, floats;
    outputs.Seed(5489);
    floats.Seed(5489);
    for (Case const& k : cases) {
        ASSERT_EQ(outputs.Rand32(), k.output);
        // The two generators stay in step, which shows each RandFloat call uses exactly one
        // output: the i-th float comes from the i-th Rand32 value.
        EXPECT_EQ(Bits(floats.RandFloat()), k.floatBits) << k.output;
    }
    TRandom r;
    // An unseeded generator's first 100000 floats all fall in [0, 1); 1.0 itself must never
    // appear.
    for (int i = 0; i < 100000; ++i) {
        float f = r.RandFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST(Random, RandRangeExactValues) {
    // Each call takes two outputs of Seed(5489) in turn.
    struct Case { int low, high, want; };
    Case const cases[] = {
        {0, 99, 81},
        {-5, 5, 4},
        {3, 3, 3},
        {0, 9, 9},
        {-2147483647 - 1, 2147483647, 568478633},  // the full int range
        {1, 6, 1},
    };
    TRandom r;
    r.Seed(5489);
    // All cases share one generator, so reordering the table would change which outputs each case
    // receives.
    for (Case const& k : cases)
        EXPECT_EQ(r.RandRange(k.low, k.high), k.want) << k.low << ".." << k.high;
}

TEST(Random, RandRangeStaysInBoundsAndCoversThem) {
    TRandom r;
    int counts[10] = {};
    for (int i = 0; i < 100000; ++i) {
        // The RandRange(3, 3) call also consumes outputs, so the 0..9 values come from interleaved
        // outputs.
        ASSERT_EQ(r.RandRange(3, 3), 3);
        int v = r.RandRange(0, 9);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 9);
        ++counts[v];
    }
    // 100000 draws over 10 values average 10000 each; the 9000 to 11000 band catches a lost value
    // or strong bias while tolerating chance.
    for (int c : counts) {
        EXPECT_GT(c, 9000);
        EXPECT_LT(c, 11000);
    }
}

}  // namespace
