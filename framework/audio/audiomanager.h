// framework/audio: the audio manager (this file), volume groups, playlists,
// scripted sound effects and the voices of dialogues.
//
// AudioManager: the framework's single entry point for sound. Code names the
// sounds of the sound list "audio/snd.txt", gets a small id back and plays,
// pauses, stops and fades by id. Every playing copy of a sound keeps its own
// timeline (a SoundPlayData record) whose fades and completion callback run
// from the framework tick on the DeltaTime clock. The manager also owns the
// volume groups, whose levels feed the engine's per-type volumes.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <memory>
#include <vector>

#include "framework/core/singleton.h"
#include "nblib/base/str.h"

class GroupVolume;
class TSound;
class TSoundCallBack;
class TSoundInstance;
class TSoundManager;

// A level clamped to 0..1; NaN counts as silence.
float ClampLevel(float value);

// One volume ramp on the timeline of a sound or a group (ms).
class FadeEffect {
public:
    // A start of ms_fromEnd begins the ramp its own duration before the end.
    static constexpr unsigned int ms_fromEnd = 999999999;
    // The full level as a from or to value.
    static constexpr float ms_useCurrent = 1.0f;

    // From and to are clamped to 0..1.
    FadeEffect(unsigned int duration, unsigned int start, float from, float to);

    // Fits the ramp to a timeline of the given length, once: a fade that is
    // already fitted keeps its times (the passes of a looping sound).
    bool Initialize(unsigned int length);
    // The level at elapsed time e, start <= e < end.
    float ValueAt(unsigned int elapsed) const;

    unsigned int m_duration;
    unsigned int m_start;
    unsigned int m_end = 0;  // 0: not fitted yet
    float m_from;
    float m_to;
    float m_delta;
};

// The record of one playing instance. Callers allocate it and hand it to
// AudioManager::Play or PlayFade, which own it from then on.
class SoundPlayData {
public:
    SoundPlayData(bool loop, TSoundCallBack* callback, unsigned int leadTime);
    // Kills the engine instance unless stopped; frees the fades.
    ~SoundPlayData();
    SoundPlayData(SoundPlayData const&) = delete;
    SoundPlayData& operator=(SoundPlayData const&) = delete;

    // Appends a fade (owned from now on); always true.
    bool AddFadeEffect(FadeEffect* fade);

    // Starts a pass at now. The instance may be empty (a sound that could
    // not be played): the record then runs as a silent timeline of length
    // ms, its callback fires and it ends.
    void Initialize(unsigned int now, std::shared_ptr<TSoundInstance> const& instance, float baseVolume,
                    unsigned int length, std::shared_ptr<TSound> const& sound, int group);
    // False when the instance has ended and must be removed.
    bool Update(unsigned int now);
    void Pause(unsigned int now);
    void Resume(unsigned int now);
    void TempFadeIn(unsigned int now, unsigned int duration);
    void TempFadeOut(unsigned int now, unsigned int duration, bool pause);
    // Kills the engine instance and marks the record stopped.
    void Kill();
    // Forgets the callback (it is being destroyed).
    void ForgetCallback(TSoundCallBack* callback);

    int GetStatus() const { return m_status; }
    bool IsLooping() const { return m_loop; }
    float GetCurrentVolume() const { return m_currentVolume; }
    unsigned int GetLength() const { return m_length; }
    unsigned int GetCallbackTime() const { return m_callbackTime; }

private:
    float GroupVolumeNow() const;
    void SetInstanceVolume(float volume);
    // Replaces the temporary fade with one from now.
    void StartTempFade(unsigned int now, unsigned int duration, float from, float to);
    unsigned int Elapsed(unsigned int now) const { return now - m_startTime; }

    std::shared_ptr<TSoundInstance> m_instance;
    std::weak_ptr<TSound> m_sound;
    int m_group = -1;
    int m_status = 3;
    unsigned int m_length = 0;
    float m_baseVolume = 1.0f;
    float m_currentVolume = 0.0f;
    std::vector<FadeEffect*> m_fades;
    int m_fadeIndex = -1;
    FadeEffect* m_tempFade = nullptr;
    bool m_tempFadeEndsPaused = false;
    TSoundCallBack* m_callback;
    unsigned int m_callbackTime;
    bool m_callbackTimeSet = false;
    unsigned int m_startTime = 0;
    unsigned int m_pauseTime = 0;
    bool m_loop;
};

class AudioManager;

// One listed sound once loaded (used only by the manager).
class Sound {
public:
    Sound(AudioManager* manager, str const& fileName, bool streamed, int group, float volume);
    ~Sound();
    Sound(Sound const&) = delete;
    Sound& operator=(Sound const&) = delete;

    bool Play(unsigned int now, SoundPlayData* record);
    void Update(unsigned int now);
    void UpdateStatus();
    void Pause(unsigned int now);
    void Resume(unsigned int now);
    void TempFadeIn(unsigned int now, unsigned int duration);
    void TempFadeOut(unsigned int now, unsigned int duration, bool pause);
    // Frees every instance; the status becomes stopped.
    void Stop();
    void ForgetCallback(TSoundCallBack* callback);

    int m_index = -1;
    int m_references = 1;
    std::shared_ptr<TSound> m_asset;
    std::vector<SoundPlayData*> m_instances;
    int m_status = 3;
    float m_volume;
    bool m_tempFadedOut = false;
    int m_group;

private:
    AudioManager* m_manager;
    // Counts Stop calls: a callback that stops its own sound ends the walk
    // over the instances.
    unsigned int m_stops = 0;
};

class AudioManager : public Singleton<AudioManager> {
public:
    enum { kPlaying = 1, kPaused = 2, kStopped = 3 };

    static char const* ms_soundDataFileName;   // "audio/snd.txt"
    static char const* ms_soundDataDirectory;  // "audio/%d"

    // Reads the sound list. A missing or empty list is reported and leaves
    // the manager with no sounds.
    AudioManager();
    ~AudioManager() override;

    // The id of a listed name (options after its last '?'), loading the
    // sound on its first Add; 0 for a name that is not listed. Balance every
    // Add with one Delete(id, false). An empty name (nothing before any '?')
    // asks for no sound and gives 0 without a word; a name that is not
    // listed is reported once, unless a check already reported it.
    unsigned int Add(str const& name, bool streamed);
    // Whether the sound list holds the name (options after its last '?'
    // ignored); nothing is loaded or reported.
    bool Lists(str const& name) const;
    // A check has reported the unlisted name with where it was written:
    // Add of it stays quiet, and so may its callers.
    void NoteReported(str const& name);
    bool ReportedByCheck(str const& name) const;
    // Drops one reference (forced: all); id 0 deletes every sound and group.
    void Delete(unsigned int id, bool force);
    // Balances one Add through the manager, if there is one. Id 0 (a name
    // that is not listed) holds nothing and is skipped: Delete(0) would
    // delete every sound.
    static void Release(unsigned int id);
    // Starts a new instance with the record (null: a default one). An id
    // that names no loaded sound plays nothing and frees the record.
    bool Play(unsigned int id, SoundPlayData* record = nullptr);
    // Play with a fade-in and a fade-out appended to the record's fades.
    bool PlayFade(unsigned int id, FadeEffect* fadeIn, FadeEffect* fadeOut, SoundPlayData* record = nullptr);
    // Id 0: every loaded sound.
    void Stop(unsigned int id);
    void Pause(unsigned int id);
    void Resume(unsigned int id);
    void TempFadeIn(unsigned int duration, unsigned int id);
    void TempFadeOut(unsigned int duration, bool pause, unsigned int id);
    // The application pause: what the game had paused itself stays paused.
    void PauseAM();
    void ResumeAM();
    // 1 playing, 2 paused, 3 stopped; 0 not listed or not loaded.
    int GetStatus(str const& name) const;

    // Volume groups.
    bool AddGroupVolume(int parentId, int id, float level);
    bool SetGroupVolume(int id, float level);
    // False when no group has the id: the caller still owns the fade.
    bool AddGroupVolumeFadeEffect(int id, FadeEffect* fade);
    // The same, for an owner that puts the fade back when it goes (a screen
    // or a playlist): a group left half faded would keep later music quiet.
    bool AddGroupVolumeFadeEffect(int id, FadeEffect* fade, void const* owner);
    // The group's fade dropped and its fade factor 1 again, when owner gave
    // it its latest fade; otherwise nothing changes.
    bool PutGroupFadeBack(int id, void const* owner);
    GroupVolume* FindGroup(int id) const;

    void Update() override;

    int GetState() const { return m_state; }
    size_t GetLoadedCount() const { return m_loaded.size(); }
    // The loaded sound of an id; null when none.
    Sound* GetSound(unsigned int id) const;

    // Frees a record or a sound now, or after the walk of the tick in
    // progress (a callback may have removed the very one being updated).
    void Dispose(SoundPlayData* record);
    void Dispose(Sound* sound);

    // The sound manager of the platform; null without one.
    static TSoundManager* SoundManager();

private:
    void ReadSoundList();
    // Runs the step on the sound of the id (0: every loaded sound) and puts
    // the manager back on the tick when one plays afterwards.
    void ApplyAndWake(unsigned int id, std::function<void(Sound*)> const& step);
    void Wake();
    void RecomputeState();
    bool AnyPlaying() const;
    void FreeDisposed();
    static void ForgetCallback(TSoundCallBack* callback);

    std::vector<Sound*> m_slots;
    std::vector<Sound*> m_loaded;
    std::vector<GroupVolume*> m_roots;
    int m_state = kStopped;
    bool m_listChanged = false;
    std::map<str, unsigned int> m_names;
    // Unlisted names already reported (the part before the options): by a
    // check, with where they were written, or by Add itself.
    std::set<std::string> m_checked;
    std::set<std::string> m_reported;
    // The sounds already paused by the game when the application paused.
    std::vector<Sound*> m_pausedBeforeAppPause;

    bool m_updating = false;
    std::vector<SoundPlayData*> m_disposedRecords;
    std::vector<Sound*> m_disposedSounds;
};
