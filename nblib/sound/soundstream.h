// Sound streams: every playing sound plays through one source fed by two
// buffers that are refilled in turn from a data source while it plays. A
// stream reads through a spooler, which keeps its own read position and
// wraps around for looping sounds; a second spooler can be queued for the
// sound that is to follow without a gap.
#pragma once

#include <cstdint>
#include <memory>

#include "nblib/sound/datasource.h"

class TPlatform;
class TSoundBackend;
class TSoundInstance;
class TSoundManager;
class TSoundStream;

// What a stream tells when a sound it played is done with; the sound data
// implements it. Streams hold notifies only weakly.
class TStreamNotify {
public:
    virtual ~TStreamNotify() = default;
    virtual void StreamFinished(TSoundStream* stream) = 0;
};

// A read position over a data source.
class TStreamSpooler {
public:
    explicit TStreamSpooler(std::shared_ptr<TSoundDataSource> source) : mSource(std::move(source)) {}
    virtual ~TStreamSpooler() = default;

    // Fills size bytes of buffer (what is not delivered stays zero) and
    // stores the count delivered. False once a sound that does not loop has
    // reached its end. A looping read wraps to the start; over data that
    // yields nothing it ends instead of starting over without progress.
    virtual bool StreamToBuffer(int size, void* buffer, unsigned int* bytes, bool loop);
    // Moves to the whole sample frame at that time.
    virtual void SetPosition(float seconds);
    virtual float GetLength();
    virtual void Destroy() { delete this; }
    virtual void Reset() { SetPosition(0); }

    TSoundDataSource* GetSource() const { return mSource.get(); }
    unsigned int GetPosition() const { return mPosition; }

private:
    std::shared_ptr<TSoundDataSource> mSource;
    unsigned int mPosition = 0;
};

// The source and its two buffers. Pausing, resuming and stopping a source
// that plays ramp its gain (the mixer ramps a change of gain over a pass):
// a pause or a stop waits until the ramp down has been heard, and a sound
// that starts rises from silence over its first milliseconds.
class TSoundStreamData {
public:
    // Without a manager it makes no audio call at all.
    explicit TSoundStreamData(TSoundManager* manager);
    ~TSoundStreamData() { Destroy(); }
    TSoundStreamData(TSoundStreamData const&) = delete;
    TSoundStreamData& operator=(TSoundStreamData const&) = delete;

    bool Init(int rate, int channels, int bits, float seconds, TStreamSpooler* spooler, bool loop);
    bool GetAudioSource();
    void SetStreamSpooler(TStreamSpooler* spooler);
    // One refill: takes back the played buffers and refills the free ones.
    // True while anything is still queued.
    bool StreamHelper();
    void Play(bool);
    bool Stream();
    void Pause();
    void Resume();
    // The gain asked for; a paused source takes it when it resumes.
    void SetVolume(float volume);
    // A source that may still be heard is handed to the manager, which
    // stops it once its gain has ramped down.
    void Destroy();
    // Pauses the source once its ramp down has been heard (each pass).
    void Settle();
    // Paused, with the gain still ramping down.
    bool IsPausing() const { return mPausing; }

    // How long the source can play on from what is queued before it needs
    // a refill, in seconds (a lower bound); very long when it needs none.
    double SecondsAhead() const;

    bool mLoop = false;
    bool mPlaying = false;
    bool mFinished = false;
    bool mExhausted = false;
    bool mPaused = false;
    TStreamSpooler* mSpooler = nullptr;
    int mBufferFree[2] = {1, 1};
    unsigned int mBuffers[2] = {0, 0};
    unsigned int mSource = 0;

private:
    bool Audible();

    TSoundManager* mManager;
    TSoundBackend* mBackend;
    float mGain = 1.0f;
    bool mPausing = false;
    uint64_t mPauseAt = 0; // the mixing pass count from which the source pauses
    bool mSourcePaused = false;
    bool mRampIn = false;  // the next fill is a start
    bool mHaveBuffers = false;
    bool mHaveSource = false;
    double mSlotSeconds[2] = {0, 0}; // the audio queued in each slot
    int mLastQueued = -1;            // the slot queued most recently
};

class TSoundStream : public std::enable_shared_from_this<TSoundStream> {
public:
    TSoundStream(TPlatform* platform, TStreamSpooler* spooler, bool loop, int type,
                 std::shared_ptr<TStreamNotify> notify);
    virtual ~TSoundStream();
    TSoundStream(TSoundStream const&) = delete;
    TSoundStream& operator=(TSoundStream const&) = delete;

    // Makes the source and buffers and registers the stream with the sound
    // manager. False, without any audio call, when there is no initialised
    // manager or no audio device.
    bool Init(int rate, int channels, int bits, float seconds);
    void Play(bool);
    bool Stream(bool);
    bool StreamComplete();
    void Pause(bool pause);
    void SystemPause(bool pause);
    void SetVolume(float volume);
    bool SetNextStreamInfo(std::shared_ptr<TStreamNotify> notify, TStreamSpooler* spooler);
    void AdvanceStream();
    void Kill(bool delayed);

    int GetType() const { return mType; }
    bool IsLooping() const { return mLoop; }
    bool IsPaused() const { return mPaused; }
    bool IsSystemPaused() const { return mSystemPaused; }
    TSoundStreamData* GetBuffers() const { return mBuffers; }

    std::weak_ptr<TStreamNotify> mNotify;
    std::weak_ptr<TStreamNotify> mNextNotify;
    std::weak_ptr<TStreamNotify> mPreviousNotify;
    std::weak_ptr<TSoundInstance> mInstance;

private:
    void SetPauseFlag(bool* flag, bool other, bool pause);

    TPlatform* mPlatform;
    TStreamSpooler* mSpooler;
    TStreamSpooler* mNextSpooler = nullptr;
    TSoundStreamData* mBuffers = nullptr;
    int mType;
    bool mLoop;
    bool mPaused = false;
    bool mSystemPaused = false;
};
