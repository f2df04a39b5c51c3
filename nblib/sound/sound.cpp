/*
 * Ties sounds, their playing instances and completion callbacks to the streams. A TSound is a
 * cached asset keyed by name, preload and group; Play makes a stream with a spooler over the
 * sound's source, and an instance that reaches the stream through a raw pointer. The shared
 * TSoundData outlives the TSound, so a stream can still report to it. StreamFinished tells the
 * instance's callback and drops the instance unless another sound was queued behind it. The links
 * between instance, callback and stream are read and changed under TSoundLock.
 */
#include "nblib/sound/sound.h"

#include <vector>

#include "nblib/assets/assetmanager.h"
#include "nblib/assets/assetmap.h"
#include "nblib/base/debug.h"
#include "nblib/platform/platform.h"
#include "nblib/sound/datasource.h"
#include "nblib/sound/soundmanager.h"

namespace {

// Null before the platform exists or when it has no sound manager.
TSoundManager* Manager() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetSoundManager() : nullptr;
}

} // namespace

// --- instance ---

// The stream pointer is read under the manager's mutex: the sound thread
// may be destroying the stream at this moment.
void TSoundInstance::Pause(bool pause) {
    TSoundLock lock;
    if (mStream) mStream->Pause(pause);
}

void TSoundInstance::SetVolume(float volume) {
    TSoundLock lock;
    if (mStream) mStream->SetVolume(volume);
}

int TSoundInstance::GetGroupId() {
    TSoundLock lock;
    return mStream ? mStream->GetType() : -1;
}

bool TSoundInstance::HasStream() {
    TSoundLock lock;
    return mStream != nullptr;
}

// The sound thread changes mSound when the stream moves on: read it locked.
void TSoundInstance::SetCompleteAction(TSoundCallBack* callback, std::shared_ptr<TSound> next) {
    TSoundLock lock;
    if (auto sound = mSound.lock()) sound->SetCompleteAction(shared_from_this(), callback, std::move(next));
}

void TSoundInstance::Kill() {
    TSoundLock lock;
    if (auto sound = mSound.lock()) sound->KillInstance(shared_from_this());
}

// The queued sound becomes the current one and the instance follows the new stream.
void TSoundInstance::MovedOn(TSoundStream* stream) {
    mSound = mQueuedSound;
    mQueuedSound.reset();
    mStream = stream;
    // The sound now playing holds the instance until it ends, as the first
    // one did, so that its callback is still told.
    if (auto sound = mSound.lock()) sound->GetData()->mInstances.insert(shared_from_this());
}

// --- callback ---

TSoundCallBack::TSoundCallBack()
    : mInstances(new std::set<std::weak_ptr<TSoundInstance>, std::owner_less<std::weak_ptr<TSoundInstance>>>) {}

TSoundCallBack::~TSoundCallBack() {
    // The hook runs before the lock is taken.
    if (ms_destroyHook) ms_destroyHook(this);
    // Under the mutex: a notice on the sound thread must not find a callback
    // half taken apart.
    TSoundLock lock;
    // Taken out first, so the set walked is the one at entry whatever the calls below change.
    auto instances = std::move(*mInstances);
    for (auto const& weak : instances) {
        auto instance = weak.lock();
        if (!instance) continue;
        instance->SetCompleteAction(nullptr, nullptr);
        // An instance whose sound is gone is detached here.
        if (instance->mCallback == this) {
            instance->mCallback = nullptr;
            instance->mQueuedSound.reset();
        }
    }
    delete mInstances;
}

// --- notices ---

void TSoundData::StreamFinished(TSoundStream* stream) {
    stream->mPreviousNotify.reset();
    std::shared_ptr<TSound> keep;
    // Keeps the TSound alive until this returns, even if the callback drops the last other
    // reference.
    if (mOwner) keep = mOwner->GetRef();
    TSoundManager* manager = Manager();
    // During shutdown, or with no manager, the callback is detached but not told.
    bool const shuttingDown = !manager || manager->IsShuttingDown();
    auto instance = stream->mInstance.lock();
    if (!instance) return;
    std::shared_ptr<TSound> queued = instance->mQueuedSound.lock();
    instance->mQueuedSound.reset();
    if (TSoundCallBack* callback = instance->mCallback) {
        callback->mInstances->erase(instance);
        if (!shuttingDown) callback->OnComplete(instance, queued);
    }
    // With a queued sound the instance stays held until MovedOn hands it to that sound.
    if (!queued) mInstances.erase(instance);
}

// --- sound ---

TSound::TSound() : mData(std::make_shared<TSoundData>()) {
    mData->mOwner = this;
}

TSound::~TSound() {
    TSoundLock lock;
    // Callbacks are cut first, so the kills below find none on these instances.
    for (auto const& instance : mData->mInstances) instance->mCallback = nullptr;
    mData->mOwner = nullptr;
    Kill();
    mData.reset();
}

std::shared_ptr<TSound> TSound::Get(str name, bool preload, int type) {
    if (name.length() == 0) return nullptr;
    // "music?group=3" sets the group to 3, and the query is cut from the name.
    unsigned int const query = name.find('?');
    if (query != str::npos) {
        unsigned int const group = name.find(str("group="), 0, query);
        if (group != str::npos) type = name.substr(group + 6).to_int();
        name = name.substr(0, int(query));
    }
    // Preloaded and streamed versions, and each group, are separate assets: "music;1;3".
    str const key = str::getFormatted("%s;%d;%d", name.c_str(), preload ? 1 : 0, type);
    if (auto asset = InternalGet(key)) {
        // An asset of another class under this key is not returned; a new sound is made.
        if (auto sound = asset->GetCast<TSound>()) return sound;
    }
    std::shared_ptr<TSound> sound = InternalNew(key);
    sound->mData->mName = name;
    sound->mData->mSoundType = type;
    sound->mData->mSource = TSoundDataSourceFactory::Create(name, !preload);
    // The sound is still cached and returned; without a source Play gives null and its length is
    // 0.
    if (!sound->mData->mSource) WriteDbg("TSound::Get: No valid sound file found: %s", name.c_str());
    return sound;
}

std::shared_ptr<TAsset> TSound::InternalGet(str key) {
    TAssetManager* assets = TAssetManager::GetInstance();
    return assets ? assets->GetAsset(key) : nullptr;
}

std::shared_ptr<TSound> TSound::InternalNew(str key) {
    auto sound = std::make_shared<TSound>();
    if (TAssetManager* assets = TAssetManager::GetInstance()) assets->AddAsset(key, sound);
    return sound;
}

void TSound::RegisterLoader() {
    // Sounds loaded by name are preloaded, in group -1.
    TAssetMap::SetLoader(kAssetSound, {ClassId(), [](str const& name) -> std::shared_ptr<TAsset> {
                                           return Get(name, true, -1);
                                       }});
}

std::shared_ptr<TSound> TSound::GetRef() {
    // Null while no shared_ptr owns the sound, as in its destructor.
    return std::static_pointer_cast<TSound>(weak_from_this().lock());
}

float TSound::GetSoundLength() {
    return mData->mSource ? float(mData->mSource->GetSeconds()) : 0.0f;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop) {
    if (!mData->mSource) return nullptr;
    TPlatform* platform = TPlatform::GetInstance();
    if (!Manager()) {
        WriteDbg("No Sound Manager");
        return nullptr;
    }
    // One step for the sound thread: it must not retire the stream before
    // the instance is attached.
    TSoundLock lock;
    // The stream is handed the sound's data, not the sound, so it can report after the TSound is
    // gone.
    auto stream = std::make_shared<TSoundStream>(platform, new TStreamSpooler(mData->mSource), loop,
                                                 mData->mSoundType, mData);
    auto instance = std::make_shared<TSoundInstance>(stream.get());
    instance->mSound = GetRef();
    mData->mInstances.insert(instance);
    stream->mInstance = instance;
    if (stream->Init(mData->mSource->GetBitRate(), mData->mSource->GetChannels(), 16, 2.0f)) stream->Play(false);
    // A stream that could not start is owned by nobody else: it goes now,
    // and the instance is left without one.
    stream.reset();
    return instance;
}

bool TSound::KillInstance(std::shared_ptr<TSoundInstance> instance) {
    if (!instance) return false;
    TSoundLock lock;
    mData->mInstances.erase(instance);
    TSoundStream* stream = instance->mStream;
    // Only a stream still reporting to this sound is killed; one that moved on to a queued sound
    // belongs to that sound.
    if (stream && stream->mNotify.lock() == mData) stream->Kill(false);
    return true;
}

bool TSound::Kill() {
    TSoundLock lock;
    // Stopping one may end others through their callbacks: work on a copy.
    std::vector<std::shared_ptr<TSoundInstance>> const instances(mData->mInstances.begin(), mData->mInstances.end());
    bool any = false;
    // KillInstance runs for every instance; any is true once one of them succeeds.
    for (auto const& instance : instances) any = KillInstance(instance) || any;
    return any;
}

void TSound::SetCompleteAction(std::shared_ptr<TSoundInstance> instance, TSoundCallBack* callback,
                               std::shared_ptr<TSound> next) {
    TSoundLock lock;
    if (!instance) return;
    // Without a next sound: a null callback detaches, and a callback is attached only while the
    // instance has a stream.
    if (!next) {
        if (!callback) {
            instance->mCallback = nullptr;
            instance->mQueuedSound.reset();
        } else if (instance->mStream) {
            callback->mInstances->insert(instance);
            instance->mSound = GetRef();
            instance->mCallback = callback;
            instance->mQueuedSound.reset();
        }
        return;
    }
    if (!instance->mStream) return;
    // The stream gets the next sound's data and its own spooler to move on to when it ends; the
    // callback given, even null, replaces the old one.
    instance->mStream->SetNextStreamInfo(next->mData, new TStreamSpooler(next->mData->mSource));
    instance->mQueuedSound = next;
    if (callback) callback->mInstances->insert(instance);
    instance->mCallback = callback;
}
