#include "nblib/sound/soundstream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "nblib/platform/platform.h"
#include "nblib/sound/sound.h"
#include "nblib/sound/soundbackend.h"
#include "nblib/sound/soundmanager.h"

namespace {

// The scratch block every refill decodes into; refills run under the
// manager's mutex, so one block serves every stream.
constexpr int kBufferBytes = 0x10000;
unsigned char sOpenALBuffer[kBufferBytes];

constexpr double kNoRefillNeeded = 1e9;

// How long a sound that starts takes to rise from silence.
constexpr int kRampInMs = 5;

TSoundManager* Manager(TPlatform* platform) {
    return platform ? platform->GetSoundManager() : nullptr;
}

} // namespace

// Reports the first audio error since the last check, and carries on.
static void CheckError(TSoundBackend* backend) {
    if (unsigned int const error = backend->GetError())
        fprintf(stderr, "An OpenAL error was raised : 0x%08x\n", error);
}

// --- spooler ---

bool TStreamSpooler::StreamToBuffer(int size, void* buffer, unsigned int* bytes, bool loop) {
    std::memset(buffer, 0, size_t(size));
    *bytes = 0;
    if (!mSource || size <= 0) return true;
    uint64_t const rawLength = mSource->GetRawLength();
    unsigned int remaining = unsigned(size);
    bool progressSinceWrap = true;
    for (;;) {
        unsigned int ask = remaining;
        bool endReached = false;
        if (rawLength <= std::numeric_limits<unsigned int>::max() && uint64_t(mPosition) + remaining > rawLength) {
            ask = mPosition < rawLength ? unsigned(rawLength - mPosition) : 0;
            endReached = true;
        }
        unsigned int const got = ask ? mSource->Read(static_cast<unsigned char*>(buffer) + *bytes, mPosition, ask) : 0;
        if (got < ask) endReached = true;
        mPosition += got;
        *bytes += got;
        remaining -= got;
        if (got) progressSinceWrap = true;
        if (!endReached) return true;
        if (!loop) return false;
        // A looping read that went round once without a byte would go
        // round for ever: it ends here.
        if (!progressSinceWrap) return true;
        progressSinceWrap = false;
        mPosition = 0;
        if (remaining == 0) return true;
    }
}

void TStreamSpooler::SetPosition(float seconds) {
    if (!mSource) return;
    mPosition = unsigned(unsigned(seconds * float(mSource->GetBitRate())) * unsigned(mSource->GetChannels()) * 2u);
}

float TStreamSpooler::GetLength() {
    return mSource ? float(mSource->GetSeconds()) : 0.0f;
}

// The first milliseconds of a sound that starts rise from silence: a first
// sample far from zero would click.
static void RampIn(unsigned char* data, unsigned int bytes, int channels, int rate) {
    if (channels <= 0) return;
    long const frames =
        std::min<long>(long(bytes / (2u * unsigned(channels))), long(rate) * kRampInMs / 1000);
    for (long f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            unsigned char* at = data + (f * channels + c) * 2;
            int16_t sample;
            std::memcpy(&sample, at, 2);
            sample = int16_t(sample * f / frames);
            std::memcpy(at, &sample, 2);
        }
    }
}

// --- the source and its buffers ---

TSoundStreamData::TSoundStreamData(TSoundManager* manager)
    : mManager(manager), mBackend(manager ? manager->GetBackend() : nullptr) {}

bool TSoundStreamData::Init(int, int, int, float, TStreamSpooler* spooler, bool loop) {
    mSpooler = spooler;
    mLoop = loop;
    if (!mBackend) return false;
    mBackend->GenBuffers(2, mBuffers);
    if (unsigned int const error = mBackend->GetError()) {
        fprintf(stderr, "An OpenAL error was raised : 0x%08x\n", error);
        mBuffers[0] = mBuffers[1] = 0;
        return false;
    }
    mHaveBuffers = true;
    return GetAudioSource();
}

bool TSoundStreamData::GetAudioSource() {
    mBackend->GenSource(&mSource);
    if (unsigned int const error = mBackend->GetError()) {
        fprintf(stderr, "An OpenAL error was raised : 0x%08x\n", error);
        return false;
    }
    mHaveSource = true;
    return true;
}

void TSoundStreamData::SetStreamSpooler(TStreamSpooler* spooler) {
    mSpooler = spooler;
    mFinished = false;
    mExhausted = false;
    if (mSpooler) mSpooler->Reset();
}

bool TSoundStreamData::StreamHelper() {
    if (!mHaveSource) return false;
    for (int processed = mBackend->ProcessedBuffers(mSource); processed > 0; --processed) {
        unsigned int const buffer = mBackend->UnqueueBuffer(mSource);
        int const slot = buffer == mBuffers[0] ? 0 : 1;
        mBufferFree[slot] = 1;
        mSlotSeconds[slot] = 0;
    }
    for (int slot = 0; slot < 2; ++slot) {
        if (!mBufferFree[slot] || !mSpooler) continue;
        TSoundDataSource* source = mSpooler->GetSource();
        int const channels = source ? source->GetChannels() : 0;
        int const rate = source ? source->GetBitRate() : 0;
        unsigned int bytes = 0;
        mSpooler->StreamToBuffer(kBufferBytes, sOpenALBuffer, &bytes, mLoop);
        if (bytes == 0) {
            mExhausted = true;
            break;
        }
        if (mRampIn) RampIn(sOpenALBuffer, bytes, channels, rate);
        mRampIn = false;
        mBackend->BufferData(mBuffers[slot], channels, sOpenALBuffer, int(bytes), rate);
        mBackend->QueueBuffer(mSource, mBuffers[slot]);
        CheckError(mBackend);
        mBufferFree[slot] = 0;
        mSlotSeconds[slot] = double(bytes) / (2.0 * channels * rate);
        mLastQueued = slot;
    }
    mFinished = mBufferFree[0] && mBufferFree[1];
    return !mFinished;
}

void TSoundStreamData::Play(bool) {
    mFinished = false;
    if (mSpooler) mSpooler->Reset();
    mRampIn = true;
    StreamHelper();
    if (mHaveSource) mBackend->Play(mSource);
    mPlaying = true;
    mPaused = false;
}

bool TSoundStreamData::Stream() {
    Settle();
    if (!mPlaying || mPaused) return true;
    bool const more = StreamHelper();
    // A source that ran dry before it was refilled starts again.
    if (mHaveSource && !mPaused && !mFinished && !mBackend->IsPlaying(mSource)) mBackend->Play(mSource);
    return more;
}

// Silence first, so the sound does not stop mid-wave with a click: the
// source pauses once the ramp down has been heard.
void TSoundStreamData::Pause() {
    if (mPaused || !mHaveSource) return;
    mPaused = true;
    mBackend->SetGain(mSource, 0.0f);
    CheckError(mBackend);
    mPausing = true;
    mPauseAt = mManager->RampHeardAt();
    Settle();
}

// A source that ran dry meanwhile stays stopped: played again, it would
// start its queue over.
void TSoundStreamData::Settle() {
    if (!mPausing || mManager->MixPasses() < mPauseAt) return;
    mPausing = false;
    if (!mBackend->IsPlaying(mSource)) return;
    mBackend->Pause(mSource);
    CheckError(mBackend);
    mSourcePaused = true;
}

// A source paused in fact plays on from silence: the mixer ramps the gain up.
// One that ran dry starts again once refilled (Stream).
void TSoundStreamData::Resume() {
    if (!mPaused || !mHaveSource) return;
    if (mSourcePaused) mBackend->Play(mSource);
    mSourcePaused = false;
    mPausing = false;
    mPaused = false;
    mBackend->SetGain(mSource, mGain);
    CheckError(mBackend);
}

void TSoundStreamData::SetVolume(float volume) {
    mGain = volume;
    if (!mHaveSource || mPaused) return;
    mBackend->SetGain(mSource, volume);
    CheckError(mBackend);
}

bool TSoundStreamData::Audible() {
    return mHaveSource && mPlaying && (!mPaused || mPausing) && mBackend->IsPlaying(mSource);
}

void TSoundStreamData::Destroy() {
    if (Audible() && !mManager->IsShuttingDown()) {
        if (!mPaused) {
            mBackend->SetGain(mSource, 0.0f);
            CheckError(mBackend);
        }
        mManager->RetireSource(mSource, mHaveBuffers ? mBuffers : nullptr,
                               mPausing ? mPauseAt : mManager->RampHeardAt());
        mSource = 0;
        mBuffers[0] = mBuffers[1] = 0;
        mHaveSource = false;
        mHaveBuffers = false;
    }
    mPausing = false;
    mSourcePaused = false;
    if (mHaveSource) {
        mBufferFree[0] = mBufferFree[1] = 1;
        mBackend->Stop(mSource);
        CheckError(mBackend);
        mBackend->DeleteSource(mSource);
        CheckError(mBackend);
        mSource = 0;
        mHaveSource = false;
    }
    if (mHaveBuffers) {
        mBackend->DeleteBuffers(2, mBuffers);
        CheckError(mBackend);
        mBuffers[0] = mBuffers[1] = 0;
        mHaveBuffers = false;
    }
    mPlaying = false;
    mPaused = false;
}

double TSoundStreamData::SecondsAhead() const {
    if (!mPlaying || mPaused || mFinished) return kNoRefillNeeded;
    bool const busy0 = !mBufferFree[0], busy1 = !mBufferFree[1];
    // Both queued: the one queued last has not started yet.
    if (busy0 && busy1) return mLastQueued >= 0 ? mSlotSeconds[mLastQueued] : 0;
    // One queued and nothing more to come: only its end is waited for.
    if (mExhausted) return kNoRefillNeeded;
    return 0;
}

// --- the stream ---

TSoundStream::TSoundStream(TPlatform* platform, TStreamSpooler* spooler, bool loop, int type,
                           std::shared_ptr<TStreamNotify> notify)
    : mNotify(notify), mPlatform(platform), mSpooler(spooler), mType(type), mLoop(loop) {
    TSoundLock lock;
    mBuffers = new TSoundStreamData(Manager(mPlatform));
}

TSoundStream::~TSoundStream() {
    TSoundLock lock;
    if (mSpooler) mSpooler->Destroy();
    mSpooler = nullptr;
    if (mNextSpooler) mNextSpooler->Destroy();
    mNextSpooler = nullptr;
    // Each sound this stream played or was to play hears that it is over.
    for (std::weak_ptr<TStreamNotify>* notify : {&mPreviousNotify, &mNotify, &mNextNotify}) {
        if (auto alive = notify->lock()) alive->StreamFinished(this);
    }
    if (auto instance = mInstance.lock()) {
        if (instance->GetStreamLocked() == this) instance->DetachStream();
    }
    delete mBuffers;
}

bool TSoundStream::Init(int rate, int channels, int bits, float seconds) {
    TSoundLock lock;
    TSoundManager* manager = Manager(mPlatform);
    // Without a device nothing is made: the sound stays silent quietly.
    if (!manager || !manager->IsInitialised() || !manager->HasDevice()) return false;
    if (!mBuffers->Init(rate, channels, bits, seconds, mSpooler, mLoop)) return false;
    manager->RegisterStream(this);
    return true;
}

void TSoundStream::Play(bool) {
    TSoundLock lock;
    TSoundManager* manager = Manager(mPlatform);
    float const volume = manager ? manager->GetVolume(mType) : 1.0f;
    mBuffers->SetVolume(std::clamp(volume, 0.0f, 1.0f));
    mBuffers->Play(false);
    if (manager && !manager->IsAppActive() && !mSystemPaused) {
        mSystemPaused = true;
        mBuffers->Pause();
    }
}

bool TSoundStream::Stream(bool) {
    TSoundLock lock;
    bool more = mBuffers->Stream();
    if (mBuffers->mExhausted && mNextSpooler) {
        AdvanceStream();
        more = mBuffers->Stream();
    }
    return more;
}

bool TSoundStream::StreamComplete() {
    TSoundLock lock;
    return mBuffers->mFinished;
}

// The source plays only while neither the caller nor the application has
// paused it: one flag changes, the other may hold the source paused.
void TSoundStream::SetPauseFlag(bool* flag, bool other, bool pause) {
    TSoundLock lock;
    if (pause == *flag) return;
    *flag = pause;
    if (pause)
        mBuffers->Pause();
    else if (!other)
        mBuffers->Resume();
    // The thread's next wait depends on what plays now.
    if (TSoundManager* manager = Manager(mPlatform)) manager->Wake();
}

void TSoundStream::Pause(bool pause) {
    SetPauseFlag(&mPaused, mSystemPaused, pause);
}

void TSoundStream::SystemPause(bool pause) {
    SetPauseFlag(&mSystemPaused, mPaused, pause);
}

void TSoundStream::SetVolume(float volume) {
    TSoundLock lock;
    mBuffers->SetVolume(std::clamp(volume, 0.0f, 1.0f));
}

bool TSoundStream::SetNextStreamInfo(std::shared_ptr<TStreamNotify> notify, TStreamSpooler* spooler) {
    TSoundLock lock;
    mNextNotify = notify;
    if (mNextSpooler) mNextSpooler->Destroy();
    mNextSpooler = spooler;
    if (TSoundManager* manager = Manager(mPlatform)) manager->Wake();
    return true;
}

void TSoundStream::AdvanceStream() {
    TSoundLock lock;
    if (mSpooler) mSpooler->Destroy();
    mSpooler = mNextSpooler;
    mNextSpooler = nullptr;
    mBuffers->SetStreamSpooler(mSpooler);
    mPreviousNotify = mNotify;
    mNotify = mNextNotify;
    mNextNotify.reset();
    if (auto instance = mInstance.lock()) instance->MovedOn(this);
}

void TSoundStream::Kill(bool delayed) {
    TSoundLock lock;
    mBuffers->Pause();
    if (mNextSpooler) mNextSpooler->Destroy();
    mNextSpooler = nullptr;
    mNextNotify.reset();
    std::shared_ptr<TSoundStream> self = weak_from_this().lock();
    TSoundManager* manager = Manager(mPlatform);
    if (self && manager) {
        if (delayed)
            manager->StopStreamDelayed(self);
        else
            manager->StopStream(self);
        manager->Wake();
    }
    // After an immediate stop nothing else owns the stream: it goes here.
}
