/*
 * Implements the sound backend over OpenAL: each operation maps onto one or a few AL calls on the
 * context OpenDevice makes current. CloseDevice tears down the current context and its device, and
 * closes a device left without a context. GetClock gives nanoseconds from the
 * ALC_SOFT_device_clock extension when the device offers it, otherwise steady-clock time since
 * opening, rounded down to whole mixing periods.
 */
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>

#include "nblib/sound/soundbackend.h"

namespace {

class TOpenALBackend : public TSoundBackend {
public:
    bool OpenDevice() override {
        ALCdevice* device = alcOpenDevice(nullptr);
        if (device) {
            ALCcontext* context = alcCreateContext(device, nullptr);
            if (context) {
                alcMakeContextCurrent(context);
                mContext = context;
            }
            // The device is kept even without a context so CloseDevice still closes it; OpenDevice
            // then reports failure.
            mDevice = device;
            // Without the extension mGetInteger64 stays null and GetClock uses its fallback.
            if (alcIsExtensionPresent(device, "ALC_SOFT_device_clock"))
                mGetInteger64 = reinterpret_cast<LPALCGETINTEGER64VSOFT>(
                    alcGetProcAddress(device, "alcGetInteger64vSOFT"));
            // The refresh rate is the mixing passes a second.
            ALCint refresh = 0;
            alcGetIntegerv(device, ALC_REFRESH, 1, &refresh);
            // Nanoseconds per pass: a refresh of 50 gives 20,000,000; an unknown or zero refresh
            // uses 20 passes, 50,000,000.
            mPeriod = 1000000000 / (refresh > 0 ? refresh : kSlowestRefresh);
            mOpened = std::chrono::steady_clock::now();
        }
        // Clears errors left by opening, so the first GetError reports only later calls.
        alGetError();
        return mContext != nullptr;
    }

    void CloseDevice() override {
        ALCcontext* context = alcGetCurrentContext();
        if (context) {
            ALCdevice* device = alcGetContextsDevice(context);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            if (device) alcCloseDevice(device);
            // Keeps the device from being closed a second time below.
            if (device == mDevice) mDevice = nullptr;
        }
        // A device whose context could not be made is closed as well.
        if (mDevice) alcCloseDevice(mDevice);
        mDevice = nullptr;
        mContext = nullptr;
    }

    unsigned int GetError() override { return alGetError(); }

    void GenBuffers(int count, unsigned int* buffers) override { alGenBuffers(count, buffers); }
    void DeleteBuffers(int count, unsigned int const* buffers) override { alDeleteBuffers(count, buffers); }

    void GenSource(unsigned int* source) override {
        alGenSources(1, source);
        // Each source sits at the listener, relative to it and with no distance falloff, so sounds
        // play without positioning.
        alSource3f(*source, AL_POSITION, 0, 0, 0);
        alSource3f(*source, AL_VELOCITY, 0, 0, 0);
        alSource3f(*source, AL_DIRECTION, 0, 0, 0);
        alSourcef(*source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcei(*source, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    void DeleteSource(unsigned int source) override { alDeleteSources(1, &source); }

    void BufferData(unsigned int buffer, int channels, void const* data, int bytes, int rate) override {
        // Only 16-bit data: one channel is mono, any other count stereo.
        alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data, bytes, rate);
    }
    void QueueBuffer(unsigned int source, unsigned int buffer) override { alSourceQueueBuffers(source, 1, &buffer); }
    int ProcessedBuffers(unsigned int source) override {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        return processed;
    }
    unsigned int UnqueueBuffer(unsigned int source) override {
        // Stays 0 if nothing could be taken off the queue.
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        return buffer;
    }

    void Play(unsigned int source) override { alSourcePlay(source); }
    void Pause(unsigned int source) override { alSourcePause(source); }
    void Stop(unsigned int source) override { alSourceStop(source); }
    bool IsPlaying(unsigned int source) override {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // Paused, stopped and initial states all count as not playing.
        return state == AL_PLAYING;
    }
    void SetGain(unsigned int source, float gain) override { alSourcef(source, AL_GAIN, gain); }

    int64_t GetClock() override {
        if (mDevice && mGetInteger64) {
            ALCint64SOFT clock = 0;
            mGetInteger64(mDevice, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
            return clock;
        }
        // Without the device's clock: the time since it opened, moving once a
        // pass as the device's own would.
        auto const elapsed = std::chrono::steady_clock::now() - mOpened;
        int64_t const since = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
        // Rounded down to a whole period: with a 20 ms period, 47 ms elapsed reads as 40 ms.
        return mPeriod > 0 ? since / mPeriod * mPeriod : since;
    }
    int64_t GetMixPeriod() override { return mPeriod; }

private:
    static constexpr ALCint kSlowestRefresh = 20;

    ALCdevice* mDevice = nullptr;
    ALCcontext* mContext = nullptr;
    LPALCGETINTEGER64VSOFT mGetInteger64 = nullptr;
    // Defaults to the slowest refresh until OpenDevice reads the device's own.
    int64_t mPeriod = 1000000000 / kSlowestRefresh;
    std::chrono::steady_clock::time_point mOpened = std::chrono::steady_clock::now();
};

} // namespace

std::unique_ptr<TSoundBackend> nbNewOpenALBackend() {
    return std::make_unique<TOpenALBackend>();
}
