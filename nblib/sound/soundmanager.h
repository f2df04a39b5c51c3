// TSoundManager: the single owner of the audio device. It keeps the streams
// that play, the master volume and one volume per sound type, runs the
// sound thread that keeps every stream's buffers full, delivers the
// streams' notices and pauses everything while the application is in the
// background. The platform facade makes it (TPlatform::InitSound) and hands
// it out (TPlatform::GetSoundManager).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "nblib/sound/soundlock.h"

class TSoundBackend;
class TSoundStream;
class TSoundManagerData;

class TSoundManager {
public:
    // Over openal-soft's default device.
    TSoundManager();
    // Over the given backend. Without the thread (tests), refills happen
    // only when InternalHandleNotifications is called.
    explicit TSoundManager(std::unique_ptr<TSoundBackend> backend, bool startThread = true);
    virtual ~TSoundManager();
    TSoundManager(TSoundManager const&) = delete;
    TSoundManager& operator=(TSoundManager const&) = delete;

    // Starts the sound thread on the first call; always true. Without a
    // device it says once that the game runs without sound.
    bool Init();
    bool IsInitialised() const { return mInitialised; }
    bool IsShuttingDown() const { return mShuttingDown; }
    bool IsAppActive() const { return mAppActive; }
    // Whether a device and context are open.
    bool HasDevice() const;

    float GetVolume(int type);
    void SetVolume(float volume);
    void SetTypeVolume(int type, float volume);
    void UpdateAllVolumes();
    void SetStreamVolume(std::shared_ptr<TSoundStream> const& stream);

    void RegisterStream(TSoundStream* stream);
    void StopStream(std::shared_ptr<TSoundStream> const& stream);
    void StopStreamDelayed(std::shared_ptr<TSoundStream> const& stream);

    // The sound thread's pass: refills every stream and retires the ones
    // that have played out.
    void InternalHandleNotifications(bool);
    // The main thread's part, once per frame: releases the streams stopped
    // with a delay and tells the sounds that chained streams moved past.
    void HandleNotifications();
    void AppActivate(bool active);

    // Tells the sound thread that there is work (a stream started, resumed,
    // stopped or was given a sound to follow).
    void Wake();

    // The mixing passes seen to end so far (the device clock moved since the
    // last look). A change of gain made before a call is heard in full once
    // the count has grown by two: the pass under way may have begun with the
    // old gain, the next one ramps to the new.
    uint64_t MixPasses();
    // The count at which a change of gain made now has been heard; 0 when
    // gains are heard at once.
    uint64_t RampHeardAt();
    // Takes over a source whose gain is ramping down, with its two buffers
    // (null: none), and stops and deletes it once the count reaches at.
    void RetireSource(unsigned int source, unsigned int const* buffers, uint64_t at);

    TSoundBackend* GetBackend() const;
    // The streams registered now (tests and diagnostics).
    size_t GetStreamCount();

    // The sound thread's waits, in microseconds: never shorter than the
    // first; at most the second while every stream has enough queued.
    static constexpr long kShortestWait = 200;
    static constexpr long kLongestWait = 20000;

private:
    friend class SoundThread;
    long NextWait();
    // Stops and deletes the retired sources whose ramp has been heard.
    void StopRetired();

    TSoundManagerData* mData;
    bool mInitialised = false;
    bool mShuttingDown = false;
    bool mAppActive = true;
};
