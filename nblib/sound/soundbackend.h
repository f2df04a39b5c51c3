// TSoundBackend: the audio calls the sound engine makes, in the shape of the
// OpenAL 1.1 interface (one device and context, sources fed by queued
// buffers). The program uses the OpenAL backend; tests use a fake that
// records what was queued and lets them decide when buffers are played.
// Every call happens under the sound manager's mutex.
#pragma once

#include <cstdint>
#include <memory>

class TSoundBackend {
public:
    virtual ~TSoundBackend() = default;

    // Opens the default device and makes a context current on it; false
    // when there is no device (the engine then runs without sound).
    virtual bool OpenDevice() = 0;
    // Destroys the context and closes the device; nothing when none is open.
    virtual void CloseDevice() = 0;

    // The first error since the last call, 0 when none (alGetError).
    virtual unsigned int GetError() = 0;

    virtual void GenBuffers(int count, unsigned int* buffers) = 0;
    virtual void DeleteBuffers(int count, unsigned int const* buffers) = 0;
    // One source placed at the listener, undamped and listener-relative.
    virtual void GenSource(unsigned int* source) = 0;
    virtual void DeleteSource(unsigned int source) = 0;

    // Signed 16-bit samples, mono for one channel and stereo otherwise.
    virtual void BufferData(unsigned int buffer, int channels, void const* data, int bytes, int rate) = 0;
    virtual void QueueBuffer(unsigned int source, unsigned int buffer) = 0;
    // The number of queued buffers the source has finished with.
    virtual int ProcessedBuffers(unsigned int source) = 0;
    // Takes the oldest finished buffer off the queue; 0 when none.
    virtual unsigned int UnqueueBuffer(unsigned int source) = 0;

    virtual void Play(unsigned int source) = 0;
    virtual void Pause(unsigned int source) = 0;
    virtual void Stop(unsigned int source) = 0;
    virtual bool IsPlaying(unsigned int source) = 0;
    virtual void SetGain(unsigned int source, float gain) = 0;

    // The device clock: nanoseconds of audio mixed since the device opened.
    // It moves at the end of each mixing pass.
    virtual int64_t GetClock() = 0;
    // About how long one mixing pass lasts, in nanoseconds; 0 when a change
    // of gain is heard at once. The mixer ramps a change of gain over the
    // first pass that begins after it.
    virtual int64_t GetMixPeriod() = 0;
};

// The program's backend, over openal-soft.
std::unique_ptr<TSoundBackend> nbNewOpenALBackend();
