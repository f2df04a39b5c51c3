// TParticleCollection: the particle pool. It holds the floats of a fixed
// number of particles and two lists of pointers into them: the live
// particles, animated and drawn in list order, and the free ones. Every
// particle is in exactly one list; particles move between the lists by
// splicing, so a running system allocates nothing.
#pragma once

#include <list>

// Walks a particle list some places ahead of the caller's own walk and asks
// for those particles' floats early: the live list runs in the order the
// particles were made, which soon is no order in the block, and a pool too
// large for the cache would otherwise wait on every particle. Step once per
// particle taken; the list must not lose the entries ahead meanwhile.
class TParticlePrefetch {
public:
    TParticlePrefetch(std::list<float*> const& list, int floatsPerParticle)
        : mAt(list.begin()), mEnd(list.end()), mLast(floatsPerParticle > 0 ? floatsPerParticle - 1 : 0)
    {
        for (int i = 0; i < kAhead; ++i)
            Step();
    }
    void Step()
    {
        if (mAt == mEnd)
            return;
        float const* p = *mAt;
        __builtin_prefetch(p);
        __builtin_prefetch(p + mLast);
        ++mAt;
    }

private:
    static constexpr int kAhead = 6;
    std::list<float*>::const_iterator mAt;
    std::list<float*>::const_iterator const mEnd;
    int const mLast;
};

class TParticleCollection {
public:
    TParticleCollection() = default;
    virtual ~TParticleCollection();
    TParticleCollection(TParticleCollection const&) = delete;
    TParticleCollection& operator=(TParticleCollection const&) = delete;

    // Drops every particle and makes count particles of floatsPerParticle
    // floats, all free, in block order. The block is borrowed (not freed
    // here) when given, else allocated and owned. A count or size below 1
    // leaves both lists empty.
    void InitNumParticles(int count, int floatsPerParticle, float* block);
    // Frees an owned block and empties everything.
    void Reset();
    // The live count.
    int GetCount() const { return mLiveCount; }
    int GetPoolSize() const { return mPoolSize; }
    int GetFloatsPerParticle() const { return mStride / static_cast<int>(sizeof(float)); }
    float* GetBlock() const { return mBlock; }
    bool IsBorrowed() const { return mBorrowed; }

    std::list<float*> const& GetLive() const { return mLive; }
    std::list<float*> const& GetFree() const { return mFree; }

    // The first free particle, or null when none is free.
    float* FirstFree() const { return mFree.empty() ? nullptr : mFree.front(); }
    // Moves the first free particle to the end of the live list.
    void MakeFirstFreeLive();
    // Moves a live particle to the end of the free list; returns the live
    // position after it.
    std::list<float*>::const_iterator Retire(std::list<float*>::const_iterator live);

private:
    float* mBlock = nullptr;
    int mPoolSize = 0;
    int mStride = 0;  // bytes per particle
    bool mBorrowed = false;
    std::list<float*> mLive;
    std::list<float*> mFree;
    int mLiveCount = 0;
};
