/*
 * Manages the particle block's lifetime and moves pointer nodes between the free and live lists.
 * InitNumParticles always starts from Reset, so a pool can be rebuilt at any time. mLiveCount
 * follows the live list's size through each move.
 */
#include "nblib/render/particlecollection.h"

#include <iterator>

TParticleCollection::~TParticleCollection()
{
    Reset();
}

void TParticleCollection::InitNumParticles(int count, int floatsPerParticle, float* block)
{
    Reset();
    if (count < 0)
        count = 0;
    if (floatsPerParticle < 0)
        floatsPerParticle = 0;
    mStride = floatsPerParticle * static_cast<int>(sizeof(float));
    if (block) {
        mBlock = block;
        mBorrowed = true;
    } else {
        // An owned block starts zeroed; a float count of 0 allocates an empty block.
        mBlock = new float[static_cast<size_t>(count) * static_cast<size_t>(floatsPerParticle)]();
    }
    mPoolSize = count;
    if (floatsPerParticle < 1)
        return;
    for (int i = 0; i < count; ++i)
        mFree.push_back(mBlock + static_cast<size_t>(i) * static_cast<size_t>(floatsPerParticle));
}

void TParticleCollection::Reset()
{
    // mBorrowed is read before it is cleared below, so a borrowed block is never deleted here.
    if (!mBorrowed)
        delete[] mBlock;
    mBlock = nullptr;
    mPoolSize = 0;
    mStride = 0;
    mBorrowed = false;
    mLive.clear();
    mFree.clear();
    mLiveCount = 0;
}

void TParticleCollection::MakeFirstFreeLive()
{
    if (mFree.empty())
        return;
    // Splicing moves the list node itself, so nothing is allocated and the particle's float
    // pointer stays the same.
    mLive.splice(mLive.end(), mFree, mFree.begin());
    ++mLiveCount;
}

std::list<float*>::const_iterator TParticleCollection::Retire(std::list<float*>::const_iterator live)
{
    // The next position is taken before the splice, because the splice moves this node into mFree
    // and stepping from it afterwards would walk the free list.
    auto const next = std::next(live);
    mFree.splice(mFree.end(), mLive, live);
    --mLiveCount;
    return next;
}
