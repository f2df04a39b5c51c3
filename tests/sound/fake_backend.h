// A sound backend that plays nothing: it records what the engine queues,
// the gains it sets and the sources it pauses, and lets a test decide when
// queued buffers count as played.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "nblib/sound/soundbackend.h"

namespace soundtest {

class FakeBackend : public TSoundBackend {
public:
    struct Source {
        std::deque<unsigned int> queue; // oldest first
        int processed = 0;              // the first `processed` of the queue are done
        bool playing = false;
        bool paused = false;
        std::vector<float> gains;
        std::vector<std::vector<unsigned char>> queuedData; // every buffer queued, in order
        int plays = 0;
        int pauses = 0;
    };

    explicit FakeBackend(bool device = true) : mDevice(device) {}

    // Every queued buffer is reported played at the next look (stress runs).
    bool autoProcess = false;
    // Counts every call but OpenDevice and CloseDevice.
    int calls = 0;

    bool OpenDevice() override { return mDevice; }
    void CloseDevice() override { closed = true; }
    unsigned int GetError() override {
        unsigned int e = mError;
        mError = 0;
        return e;
    }
    void GenBuffers(int count, unsigned int* buffers) override {
        ++calls;
        if (failBuffers) {
            mError = 0xA005; // out of memory
            return;
        }
        for (int i = 0; i < count; ++i) buffers[i] = mNextId++;
    }
    void DeleteBuffers(int count, unsigned int const* buffers) override {
        ++calls;
        for (int i = 0; i < count; ++i) mBufferData.erase(buffers[i]);
    }
    void GenSource(unsigned int* source) override {
        ++calls;
        *source = mNextId++;
        mSources[*source];
        lastSource = *source;
    }
    void DeleteSource(unsigned int source) override {
        ++calls;
        deleted.push_back(source);
        mSources.erase(source);
    }
    void BufferData(unsigned int buffer, int channels, void const* data, int bytes, int rate) override {
        ++calls;
        auto const* p = static_cast<unsigned char const*>(data);
        mBufferData[buffer].assign(p, p + bytes);
        lastChannels = channels;
        lastRate = rate;
    }
    void QueueBuffer(unsigned int source, unsigned int buffer) override {
        ++calls;
        Source& s = mSources[source];
        s.queue.push_back(buffer);
        s.queuedData.push_back(mBufferData[buffer]);
    }
    int ProcessedBuffers(unsigned int source) override {
        ++calls;
        Source& s = mSources[source];
        if (autoProcess && s.playing && !s.paused) s.processed = int(s.queue.size());
        return s.processed;
    }
    unsigned int UnqueueBuffer(unsigned int source) override {
        ++calls;
        Source& s = mSources[source];
        if (s.processed == 0) return 0;
        unsigned int b = s.queue.front();
        s.queue.pop_front();
        --s.processed;
        if (s.queue.empty()) s.playing = false; // ran dry
        return b;
    }
    void Play(unsigned int source) override {
        ++calls;
        Source& s = mSources[source];
        s.playing = true;
        s.paused = false;
        ++s.plays;
    }
    void Pause(unsigned int source) override {
        ++calls;
        Source& s = mSources[source];
        s.paused = true;
        ++s.pauses;
    }
    void Stop(unsigned int source) override {
        ++calls;
        mSources[source].playing = false;
    }
    bool IsPlaying(unsigned int source) override {
        ++calls;
        Source& s = mSources[source];
        return s.playing && !s.paused;
    }
    void SetGain(unsigned int source, float gain) override {
        ++calls;
        mSources[source].gains.push_back(gain);
    }
    int64_t GetClock() override { return clock; }
    int64_t GetMixPeriod() override { return period; }

    // --- for tests (call under the sound lock when a thread runs) ---
    Source& Get(unsigned int source) { return mSources[source]; }
    bool Has(unsigned int source) const { return mSources.count(source) != 0; }
    // Marks the oldest n queued buffers of a source played.
    void MarkProcessed(unsigned int source, int n) {
        Source& s = mSources[source];
        s.processed = std::min<int>(int(s.queue.size()), s.processed + n);
    }
    size_t SourceCount() const { return mSources.size(); }

    // The mixer's clock and pass length: with no period a change of gain is
    // heard at once; with one, a test moves the clock to end each pass.
    int64_t clock = 0;
    int64_t period = 0;
    bool failBuffers = false;
    bool closed = false;
    unsigned int lastSource = 0;
    int lastChannels = 0;
    int lastRate = 0;
    std::vector<unsigned int> deleted;

private:
    bool mDevice;
    unsigned int mError = 0;
    unsigned int mNextId = 1;
    std::map<unsigned int, Source> mSources;
    std::map<unsigned int, std::vector<unsigned char>> mBufferData;
};

} // namespace soundtest
