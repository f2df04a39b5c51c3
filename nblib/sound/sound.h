// Sounds, playing instances and completion callbacks: the sound engine's
// public face. A TSound is a sound file loaded as a shared asset, cached by
// name, preload choice and sound type; each Play makes a TSoundInstance that
// plays on a stream of its own; a TSoundCallBack hears when an instance has
// finished.
#pragma once

#include <memory>
#include <set>

#include "nblib/assets/asset.h"
#include "nblib/base/str.h"
#include "nblib/sound/soundstream.h"

class TSound;
class TSoundCallBack;
class TSoundDataSource;

class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
public:
    explicit TSoundInstance(TSoundStream* stream) : mStream(stream) {}
    virtual ~TSoundInstance() = default;

    // These do nothing once the stream is gone.
    void Pause(bool pause);
    void SetVolume(float volume);
    // The stream's sound type; -1 without a stream.
    int GetGroupId();
    void SetCompleteAction(TSoundCallBack* callback, std::shared_ptr<TSound> next);
    void Kill();

    // Whether a stream still plays this instance.
    bool HasStream();

    // Used by the engine, under the manager's mutex.
    TSoundStream* GetStreamLocked() const { return mStream; }
    void DetachStream() { mStream = nullptr; }
    // The stream moved on to the queued sound.
    void MovedOn(TSoundStream* stream);

private:
    friend class TSound;
    friend class TSoundData;
    friend class TSoundCallBack;

    TSoundStream* mStream;
    std::weak_ptr<TSound> mSound;
    std::weak_ptr<TSound> mQueuedSound;
    TSoundCallBack* mCallback = nullptr;
};

// Told when an instance it is attached to has finished. Runs with the sound
// manager's mutex held, on the sound thread when a sound plays out: it may
// call into the sound engine but must not wait for another thread.
class TSoundCallBack {
public:
    TSoundCallBack();
    // Detaches from every instance still playing.
    virtual ~TSoundCallBack();
    TSoundCallBack(TSoundCallBack const&) = delete;
    TSoundCallBack& operator=(TSoundCallBack const&) = delete;

    virtual void OnComplete(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> next) = 0;

    // Called first by every callback's destructor, on the destroying thread,
    // for layers above that keep callbacks of their own (the framework's
    // audio manager forgets the callback there). Null: nothing.
    static inline void (*ms_destroyHook)(TSoundCallBack* callback) = nullptr;

private:
    friend class TSound;
    friend class TSoundData;
    std::set<std::weak_ptr<TSoundInstance>, std::owner_less<std::weak_ptr<TSoundInstance>>>* mInstances;
};

// A sound's shared state: its source and the instances it started.
class TSoundData : public TStreamNotify {
public:
    void StreamFinished(TSoundStream* stream) override;

    std::set<std::shared_ptr<TSoundInstance>> mInstances;
    int mSoundType = -1;
    std::shared_ptr<TSoundDataSource> mSource;
    str mName;
    TSound* mOwner = nullptr;
};

class TSound : public TAsset {
public:
    TSound();
    // Stops every instance it started, without calling their callbacks.
    ~TSound() override;

    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TSound::ClassId); }
    char const* GetTypeName() const override { return "TSound"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TAsset::IsKindOf(id); }

    // The cached or newly loaded sound. A "group=" option after the first
    // '?' gives the type; the name is cut at that '?'. Empty for an empty
    // name; a file that cannot be loaded gives a sound that plays nothing.
    static std::shared_ptr<TSound> Get(str name, bool preload, int type);
    static std::shared_ptr<TAsset> InternalGet(str key);
    static std::shared_ptr<TSound> InternalNew(str key);
    // From now on asset maps load sounds (.ogg, .spx) by name.
    static void RegisterLoader();

    // A new playing instance; empty without a source or a sound manager.
    // Without a device the instance has no stream.
    std::shared_ptr<TSoundInstance> Play(bool loop);
    float GetSoundLength();
    str GetName() const { return mData->mName; }
    std::shared_ptr<TSound> GetRef();
    bool KillInstance(std::shared_ptr<TSoundInstance> instance);
    bool Kill();
    void SetCompleteAction(std::shared_ptr<TSoundInstance> instance, TSoundCallBack* callback,
                           std::shared_ptr<TSound> next);

    std::shared_ptr<TSoundData> const& GetData() const { return mData; }

private:
    std::shared_ptr<TSoundData> mData;
};
