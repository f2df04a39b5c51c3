// The Mersenne Twister MT19937 in its reference form.
#pragma once

class TRandom {
public:
    // Seeded with a fixed four-word array: every such generator yields the same sequence.
    TRandom();

    // The reference single-word seeding.
    void Seed(unsigned int seed);
    // The reference array seeding; only the low 32 bits of each word count.
    void SeedArray(unsigned long const* words, unsigned int count);

    // The next 32-bit output.
    unsigned int Rand32();
    // A float in [0, 1) from one output.
    float RandFloat();
    // An integer in [low, high], each value about equally likely, from two outputs.
    int RandRange(int low, int high);

private:
    void Regenerate();

    static constexpr int kWords = 624;
    unsigned int mState[kWords];
    int mIndex;
};
