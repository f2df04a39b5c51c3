#include "nblib/sound/soundmanager.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "nblib/base/thread.h"
#include "nblib/sound/soundbackend.h"
#include "nblib/sound/soundstream.h"

TMutex SoundManagerMutex::mMutex;

namespace {

// The refill thread runs ahead of the game's own threads, so that a busy
// machine does not keep it from the streams while the mixer plays out what
// they hold: real-time round robin at its lowest priority where the process
// may have it, else the highest priority its nice limit allows, else as it
// is.
void RaiseRefillPriority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return;
    // The limit is 20 less the lowest nice value allowed.
    long const lowest = limit.rlim_cur == RLIM_INFINITY ? -20L : std::max(-20L, 20L - long(limit.rlim_cur));
    id_t const thread = id_t(syscall(SYS_gettid));
    errno = 0;
    int const now = getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && lowest < now) setpriority(PRIO_PROCESS, thread, int(lowest));
}

} // namespace

// Refills the streams: a pass, then a wait that lasts while every stream
// has enough queued, and blocks while none plays. Wake ends a wait early.
class SoundThread : public TThread {
public:
    explicit SoundThread(TSoundManager* manager) : mManager(manager) {}
    ~SoundThread() override {
        {
            std::lock_guard<std::mutex> lock(mWaitMutex);
            mQuit = true;
        }
        mWake.notify_all();
        StopTask();
    }

    void Wake() {
        {
            std::lock_guard<std::mutex> lock(mWaitMutex);
            mWoken = true;
        }
        mWake.notify_all();
    }

protected:
    void Task(std::atomic<bool>* stop) override {
        pthread_setname_np(pthread_self(), "nb-sound");
        RaiseRefillPriority();
        while (!stop->load()) {
            mManager->InternalHandleNotifications(true);
            long const wait = mManager->NextWait();
            std::unique_lock<std::mutex> lock(mWaitMutex);
            auto woken = [this] { return mWoken || mQuit; };
            if (wait < 0)
                mWake.wait(lock, woken);
            else
                mWake.wait_for(lock, std::chrono::microseconds(wait), woken);
            mWoken = false;
        }
    }

private:
    TSoundManager* mManager;
    std::mutex mWaitMutex;
    std::condition_variable mWake;
    bool mWoken = false;
    bool mQuit = false;
};

class TSoundManagerData {
public:
    explicit TSoundManagerData(std::unique_ptr<TSoundBackend> backend) : mBackend(std::move(backend)) {
        mHasDevice = mBackend->OpenDevice();
    }
    ~TSoundManagerData() {
        TSoundLock lock;
        // Streams release their sources while the device is still open.
        mDelayedStops.clear();
        mStreams.clear();
        mPass.clear();
        for (Retired const& retired : mRetired) Delete(retired);
        mBackend->CloseDevice();
    }

    // A source that still plays while its gain ramps down.
    struct Retired {
        unsigned int source;
        unsigned int buffers[2];
        bool haveBuffers;
        uint64_t at;
    };
    void Delete(Retired const& retired) {
        mBackend->Stop(retired.source);
        mBackend->DeleteSource(retired.source);
        if (retired.haveBuffers) mBackend->DeleteBuffers(2, retired.buffers);
        mBackend->GetError();
    }

    std::vector<std::shared_ptr<TSoundStream>> mStreams;
    float mMasterVolume = 1.0f;
    std::map<int, float> mTypeVolumes;
    std::vector<std::shared_ptr<TSoundStream>> mDelayedStops;
    SoundThread* mThread = nullptr;

    std::unique_ptr<TSoundBackend> mBackend;
    bool mHasDevice = false;
    bool mStartThread = true;
    // The streams of one pass, kept so that a pass allocates nothing.
    std::vector<std::shared_ptr<TSoundStream>> mPass;
    long mNextWait = -1;
    std::vector<Retired> mRetired;
    int64_t mLastClock = 0;
    uint64_t mMixPasses = 0;
};

namespace {

bool Remove(std::vector<std::shared_ptr<TSoundStream>>& list, TSoundStream const* stream) {
    auto it = std::find_if(list.begin(), list.end(), [stream](auto const& s) { return s.get() == stream; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

} // namespace

TSoundManager::TSoundManager() : TSoundManager(nbNewOpenALBackend()) {}

TSoundManager::TSoundManager(std::unique_ptr<TSoundBackend> backend, bool startThread)
    : mData(new TSoundManagerData(std::move(backend))) {
    mData->mStartThread = startThread;
}

TSoundManager::~TSoundManager() {
    // No refill runs after the thread is gone.
    delete mData->mThread;
    mData->mThread = nullptr;
    mShuttingDown = true;
    delete mData;
    mData = nullptr;
}

bool TSoundManager::Init() {
    if (mInitialised) return true;
    if (!mData->mHasDevice) fprintf(stderr, "No audio device could be opened: the game runs without sound.\n");
    if (mData->mStartThread) {
        mData->mThread = new SoundThread(this);
        mData->mThread->StartTask();
    }
    mInitialised = true;
    return true;
}

bool TSoundManager::HasDevice() const {
    return mData->mHasDevice;
}

TSoundBackend* TSoundManager::GetBackend() const {
    return mData->mBackend.get();
}

uint64_t TSoundManager::MixPasses() {
    TSoundLock lock;
    int64_t const clock = mData->mBackend->GetClock();
    if (clock != mData->mLastClock) {
        mData->mLastClock = clock;
        ++mData->mMixPasses;
    }
    return mData->mMixPasses;
}

uint64_t TSoundManager::RampHeardAt() {
    return mData->mBackend->GetMixPeriod() > 0 ? MixPasses() + 2 : 0;
}

void TSoundManager::RetireSource(unsigned int source, unsigned int const* buffers, uint64_t at) {
    TSoundLock lock;
    TSoundManagerData::Retired retired{source, {0, 0}, buffers != nullptr, at};
    if (buffers) std::copy(buffers, buffers + 2, retired.buffers);
    mData->mRetired.push_back(retired);
    StopRetired();
    Wake();
}

void TSoundManager::StopRetired() {
    auto& retired = mData->mRetired;
    if (retired.empty()) return;
    uint64_t const passes = MixPasses();
    auto const due = [passes](TSoundManagerData::Retired const& r) { return r.at <= passes; };
    for (auto const& r : retired)
        if (due(r)) mData->Delete(r);
    retired.erase(std::remove_if(retired.begin(), retired.end(), due), retired.end());
}

size_t TSoundManager::GetStreamCount() {
    TSoundLock lock;
    return mData->mStreams.size();
}

void TSoundManager::Wake() {
    if (mData->mThread) mData->mThread->Wake();
}

float TSoundManager::GetVolume(int type) {
    TSoundLock lock;
    auto it = mData->mTypeVolumes.find(type);
    return it == mData->mTypeVolumes.end() ? mData->mMasterVolume : mData->mMasterVolume * it->second;
}

void TSoundManager::SetVolume(float volume) {
    {
        TSoundLock lock;
        mData->mMasterVolume = volume;
    }
    UpdateAllVolumes();
}

void TSoundManager::SetTypeVolume(int type, float volume) {
    {
        TSoundLock lock;
        mData->mTypeVolumes[type] = volume;
    }
    UpdateAllVolumes();
}

void TSoundManager::UpdateAllVolumes() {
    TSoundLock lock;
    for (auto const& stream : mData->mStreams) SetStreamVolume(stream);
}

void TSoundManager::SetStreamVolume(std::shared_ptr<TSoundStream> const& stream) {
    float const v = GetVolume(stream->GetType());
    // A change of gain is made as a small step first, then the value.
    stream->SetVolume(v >= 0.5f ? v - 0.05f : v + 0.05f);
    stream->SetVolume(v);
}

void TSoundManager::RegisterStream(TSoundStream* stream) {
    {
        TSoundLock lock;
        mData->mStreams.push_back(stream->shared_from_this());
    }
    Wake();
}

void TSoundManager::StopStream(std::shared_ptr<TSoundStream> const& stream) {
    TSoundLock lock;
    Remove(mData->mStreams, stream.get());
    Remove(mData->mDelayedStops, stream.get());
}

void TSoundManager::StopStreamDelayed(std::shared_ptr<TSoundStream> const& stream) {
    TSoundLock lock;
    if (Remove(mData->mStreams, stream.get())) mData->mDelayedStops.push_back(stream);
}

void TSoundManager::InternalHandleNotifications(bool) {
    if (!mInitialised) return;
    TSoundLock lock;
    StopRetired();
    std::vector<std::shared_ptr<TSoundStream>>& pass = mData->mPass;
    pass.assign(mData->mStreams.begin(), mData->mStreams.end());
    for (auto& stream : pass) {
        // A notice of an earlier stream may have stopped this one.
        auto& streams = mData->mStreams;
        if (std::find(streams.begin(), streams.end(), stream) == streams.end()) continue;
        stream->Stream(true);
        if (!stream->StreamComplete() || stream->IsLooping()) continue;
        if (auto notify = stream->mNotify.lock()) notify->StreamFinished(stream.get());
        stream->mNotify.reset();
        Remove(mData->mStreams, stream.get());
    }
    // Retired streams are destroyed here, still under the lock.
    pass.clear();

    // How long the thread may sleep: nothing to do, until woken; else while
    // the stream with the least queued ahead can still play, within limits.
    // While gains ramp down it looks at every mixing pass.
    bool ramping = !mData->mRetired.empty();
    for (auto const& stream : mData->mStreams) ramping = ramping || stream->GetBuffers()->IsPausing();
    if (mData->mStreams.empty() && !ramping) {
        mData->mNextWait = -1;
        return;
    }
    double ahead = 1e9;
    for (auto const& stream : mData->mStreams) ahead = std::min(ahead, stream->GetBuffers()->SecondsAhead());
    long const margin = 5000;
    long wait = ahead >= 1.0 ? kLongestWait : long(ahead * 1e6) - margin;
    if (ramping) wait = std::min(wait, long(mData->mBackend->GetMixPeriod() / 2000));
    mData->mNextWait = std::clamp(wait, kShortestWait, kLongestWait);
}

long TSoundManager::NextWait() {
    TSoundLock lock;
    return mData->mNextWait;
}

void TSoundManager::HandleNotifications() {
    TSoundLock lock;
    // Streams released here are destroyed on this thread and tell their
    // sounds as they go.
    std::vector<std::shared_ptr<TSoundStream>> stopped;
    stopped.swap(mData->mDelayedStops);
    stopped.clear();
    // Most frames no stream has moved on: nothing to copy then.
    auto const movedOn = [](auto const& stream) { return !stream->mPreviousNotify.expired(); };
    if (std::none_of(mData->mStreams.begin(), mData->mStreams.end(), movedOn)) return;
    // A notice may stop streams: work on a copy.
    std::vector<std::shared_ptr<TSoundStream>> streams = mData->mStreams;
    for (auto const& stream : streams) {
        if (auto previous = stream->mPreviousNotify.lock()) previous->StreamFinished(stream.get());
    }
}

void TSoundManager::AppActivate(bool active) {
    TSoundLock lock;
    if (active == mAppActive) return;
    mAppActive = active;
    for (auto const& stream : mData->mStreams) stream->SystemPause(!active);
    if (active) UpdateAllVolumes();
}
