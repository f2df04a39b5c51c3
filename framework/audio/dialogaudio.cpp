/*
 * Fills the dialogue call table with calls into the framework's audio manager; the table is built
 * once, on the first Current call. Each call looks up the manager's instance when it runs. A table
 * built before the manager exists, or used after it is gone, therefore adds 0 and does nothing
 * else.
 */
#include "framework/audio/dialogaudio.h"

#include "framework/audio/audiomanager.h"

namespace {

AudioManager* Audio()
{
    return AudioManager::m_instance;
}

// The dialogues' calls through the framework's audio manager.
DialogAudio ThroughAudioManager()
{
    DialogAudio audio;
    audio.add = [](str const& name) -> unsigned int { return Audio() ? Audio()->Add(name, false) : 0u; };
    audio.play = [](unsigned int id, TSoundCallBack* callback) {
        if (!Audio())
            return false;
        // A callback needs a record of its own, made non-looping with no lead time; without a
        // callback, Play makes a default record.
        return Audio()->Play(id, callback ? new SoundPlayData(false, callback, 0) : nullptr);
    };
    audio.stop = [](unsigned int id) {
        if (Audio())
            Audio()->Stop(id);
    };
    audio.pause = [](unsigned int id) {
        if (Audio())
            Audio()->Pause(id);
    };
    audio.resume = [](unsigned int id) {
        if (Audio())
            Audio()->Resume(id);
    };
    audio.release = [](unsigned int id) {
        if (Audio())
            Audio()->Delete(id, false);
    };
    audio.reported = [](str const& name) { return Audio() && Audio()->ReportedByCheck(name); };
    // A sound callback leaves every play record as it is destroyed.
    audio.forget = nullptr;
    return audio;
}

}  // namespace

DialogAudio& DialogAudio::Current()
{
    static DialogAudio audio = ThroughAudioManager();
    return audio;
}
