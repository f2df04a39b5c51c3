/*
 * Generates pseudo-random numbers with the MT19937 recurrence. Seeding fills the 624-word state,
 * Regenerate refreshes all of it at once, and Rand32 tempers one state word per call, regenerating
 * whenever mIndex reaches kWords. RandFloat and RandRange build on Rand32, so every call on one
 * generator advances the same sequence.
 */
#include "nblib/base/random.h"

#include <cstdint>

namespace {

// Offset of the third word each twist mixes in; for the first 624 - 397 = 227 words that partner
// lies ahead without wrapping.
constexpr int kShift = 397;
constexpr unsigned int kMatrixA = 0x9908b0dfu;
constexpr unsigned int kUpperMask = 0x80000000u;
constexpr unsigned int kLowerMask = 0x7fffffffu;

}  // namespace

TRandom::TRandom() : mIndex(kWords + 1) {
    static unsigned long const kDefaultSeed[4] = {0xd4c4cf4bul, 0x3e2019a7ul, 0xe6489797ul, 0x5746fcb5ul};
    SeedArray(kDefaultSeed, 4);
}

void TRandom::Seed(unsigned int seed) {
    mState[0] = seed;
    for (int i = 1; i < kWords; ++i)
        mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<unsigned int>(i);
    // Setting mIndex to kWords makes the next Rand32 regenerate before it reads a word.
    mIndex = kWords;
}

void TRandom::SeedArray(unsigned long const* words, unsigned int count) {
    Seed(19650218u);
    if (!words)
        count = 0;
    int i = 1;
    unsigned int j = 0;
    // Runs max(count, kWords) steps, cycling through the key words; with no words, or a null
    // pointer, each step adds no key and no index, only the mixing.
    for (unsigned int k = count > kWords ? count : kWords; k; --k) {
        unsigned int key = count ? static_cast<unsigned int>(words[j] & 0xffffffffu) : 0;
        mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1664525u)) + key + (count ? j : 0);
        ++i;
        if (count)
            ++j;
        if (i >= kWords) {
            mState[0] = mState[kWords - 1];
            i = 1;
        }
        if (j >= count)
            j = 0;
    }
    for (int k = kWords - 1; k; --k) {
        mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1566083941u)) - static_cast<unsigned int>(i);
        ++i;
        if (i >= kWords) {
            mState[0] = mState[kWords - 1];
            i = 1;
        }
    }
    // Only the top bit is set, as in the reference seeding, so the state is never all zero.
    mState[0] = 0x80000000u;
    mIndex = kWords;
}

void TRandom::Regenerate() {
    auto twist = [](unsigned int upper, unsigned int lower, unsigned int far) {
        unsigned int y = (upper & kUpperMask) | (lower & kLowerMask);
        return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    };
    // Three ranges because k + kShift wraps: for k = 300 the third word is mState[73], and the
    // last word takes its neighbour from mState[0].
    int k = 0;
    for (; k < kWords - kShift; ++k)
        mState[k] = twist(mState[k], mState[k + 1], mState[k + kShift]);
    for (; k < kWords - 1; ++k)
        mState[k] = twist(mState[k], mState[k + 1], mState[k + (kShift - kWords)]);
    mState[kWords - 1] = twist(mState[kWords - 1], mState[0], mState[kShift - 1]);
    mIndex = 0;
}

unsigned int TRandom::Rand32() {
    if (mIndex >= kWords)
        Regenerate();
    unsigned int y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

float TRandom::RandFloat() {
    // Slightly less than 2^-32, so that even the largest output rounds to
    // 0.99999994 and never up to 1.0.
    return static_cast<float>(Rand32() * 2.3283063671497593e-10);
}

int TRandom::RandRange(int low, int high) {
    unsigned int a = Rand32() >> 5;
    unsigned int b = Rand32() >> 6;
    // 27 and 26 bits combine into a 53-bit fraction in [0, 1); for low 1 and high 6, span 6 times
    // r truncates to 0..5, giving 1..6.
    double r = (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
    // In 64 bits: the span of the full int range does not fit in an int.
    std::int64_t span = static_cast<std::int64_t>(high) - low + 1;
    return static_cast<int>(low + static_cast<std::int64_t>(static_cast<double>(span) * r));
}
