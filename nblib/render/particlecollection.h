// TParticleCollection: the particle pool. It holds the floats of a fixed
// number of particles and two lists of pointers into them: the live
// particles, animated and drawn in list order, and the free ones. Every
// particle is in exactly one list; particles move between the lists by
// splicing, so a running system allocates nothing.
#pragma once

#include <list>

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
