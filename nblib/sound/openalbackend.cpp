#include <AL/al.h>
#include <AL/alc.h>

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
            mDevice = device;
        }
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
        alSource3f(*source, AL_POSITION, 0, 0, 0);
        alSource3f(*source, AL_VELOCITY, 0, 0, 0);
        alSource3f(*source, AL_DIRECTION, 0, 0, 0);
        alSourcef(*source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcei(*source, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    void DeleteSource(unsigned int source) override { alDeleteSources(1, &source); }

    void BufferData(unsigned int buffer, int channels, void const* data, int bytes, int rate) override {
        alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data, bytes, rate);
    }
    void QueueBuffer(unsigned int source, unsigned int buffer) override { alSourceQueueBuffers(source, 1, &buffer); }
    int ProcessedBuffers(unsigned int source) override {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        return processed;
    }
    unsigned int UnqueueBuffer(unsigned int source) override {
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
        return state == AL_PLAYING;
    }
    void SetGain(unsigned int source, float gain) override { alSourcef(source, AL_GAIN, gain); }

private:
    ALCdevice* mDevice = nullptr;
    ALCcontext* mContext = nullptr;
};

} // namespace

std::unique_ptr<TSoundBackend> nbNewOpenALBackend() {
    return std::make_unique<TOpenALBackend>();
}
