/*
 * Plays the sounds named in a one-line list file. AudioManager maps names to ids, loads each Sound
 * on its first Add and shares it by reference count after that; each Play gives the Sound a
 * SoundPlayData record holding one engine instance, its timeline, its fade sequence and an
 * optional callback. On each tick, AudioManager::Update walks the loaded sounds, each Sound walks
 * its records, and each record sets its volume from its group level, its base volume and its
 * current fade, then says whether it is still wanted. Callbacks run inside that walk and may play,
 * stop, load or delete sounds, so disposed objects are kept until the walk ends and the walk finds
 * its place again when the list changes. Status 1, 2 and 3 mean playing, paused and stopped for
 * records and sounds alike; pausing shifts a timeline so fades and callbacks skip the paused time.
 */
#include "framework/audio/audiomanager.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "framework/motion/deltatime.h"
#include "framework/core/logerror.h"
#include "framework/audio/volumegroup.h"
#include "framework/core/windowmanager.h"
#include "nblib/files/file.h"
#include "nblib/platform/platform.h"
#include "nblib/sound/sound.h"
#include "nblib/sound/soundmanager.h"

char const* AudioManager::ms_soundDataFileName = "audio/snd.txt";
char const* AudioManager::ms_soundDataDirectory = "audio/%d";

namespace {

unsigned int Now() { return DeltaTime::Now(); }

// A decimal integer at the start of text as atoi reads it, kept within int.
long ReadInt(char const* text)
{
    errno = 0;
    // strtoll gives 0 for text without leading digits, so an empty or non-numeric id reads as 0;
    // values beyond int are pinned to its ends, e.g. "99999999999" reads as 2147483647.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > 2147483647LL)
        value = 2147483647LL;
    if (value < -2147483647LL - 1)
        value = -2147483647LL - 1;
    return long(value);
}

// The text before and after the last '?' of a sound name.
void SplitName(str const& name, std::string* base, std::string* options)
{
    std::string const text(name.c_str(), name.length());
    // Only the last '?' splits, so "a?b?volume=1" has the base "a?b"; the options are lowercased
    // so "Volume=" matches the lookups in Add, while the base keeps its case.
    size_t const query = text.rfind('?');
    if (query == std::string::npos) {
        *base = text;
        options->clear();
        return;
    }
    *base = text.substr(0, query);
    *options = text.substr(query + 1);
    for (char& c : *options)
        c = char(std::tolower((unsigned char)c));
}

}  // namespace

// The negated test also catches NaN, so NaN and anything not above zero become 0, and anything
// above 1 becomes 1.
float ClampLevel(float value)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

// --- FadeEffect ---

FadeEffect::FadeEffect(unsigned int duration, unsigned int start, float from, float to)
    : m_duration(duration), m_start(start), m_from(ClampLevel(from)), m_to(ClampLevel(to))
{
    // Both ends are clamped first, so the delta spans at most 1 in either direction.
    m_delta = m_to - m_from;
}

// A nonzero m_end marks a fade already placed, so the repeated calls of a looping record keep the
// first placement. With length 5000: duration 2000 from ms_fromEnd runs 3000..5000; start 4000
// with duration 2000 is cut to 4000..5000; start 6000 gets duration 0. The sum is widened so it
// cannot wrap.
bool FadeEffect::Initialize(unsigned int length)
{
    if (m_end != 0)
        return true;
    m_duration = std::min(m_duration, length);
    if (m_start == ms_fromEnd)
        m_start = length - m_duration;
    else if (m_start + (unsigned long long)m_duration > length)
        m_duration = m_start < length ? length - m_start : 0;
    m_end = m_start + m_duration;
    return true;
}

// Linear from m_from at m_start and not clamped past m_end, so callers check m_end first. Example:
// start 1000, duration 2000, 0 to 1: at 2000 it gives 0.5.
float FadeEffect::ValueAt(unsigned int elapsed) const
{
    if (m_duration == 0 || elapsed <= m_start)
        return m_from;
    return float(elapsed - m_start) / float(m_duration) * m_delta + m_from;
}

namespace {

// What is left of a fade at time at of its timeline, as a fade on a
// timeline that starts there.
FadeEffect* RestOfFade(FadeEffect const& fade, unsigned int at)
{
    // Past the end only the final level is left; this fade has no window (m_end 0), so the first
    // Update applies m_to and drops it.
    if (at >= fade.m_end)
        return new FadeEffect(0, 0, fade.m_to, fade.m_to);
    // Example: a fade over 4000..6000 from 1 to 0, cut at 5000 when a 5000 ms pass restarts,
    // becomes a fade over 0..1000 from 0.5 to 0; cut at 3000, it would wait 1000 ms and then run
    // its full 2000.
    unsigned int const from = std::max(at, fade.m_start);
    auto* rest = new FadeEffect(fade.m_end - from, from - at, fade.ValueAt(from), fade.m_to);
    // Placed against the largest length, so the rest is never trimmed.
    rest->Initialize(std::numeric_limits<unsigned int>::max());
    return rest;
}

}  // namespace

// --- SoundPlayData ---

SoundPlayData::SoundPlayData(bool loop, TSoundCallBack* callback, unsigned int leadTime)
    : m_callback(callback), m_callbackTime(leadTime), m_loop(loop)
{
}

// The record owns its fades and its temporary fade; the instance is killed before they are freed.
SoundPlayData::~SoundPlayData()
{
    Kill();
    for (FadeEffect* fade : m_fades)
        delete fade;
    delete m_tempFade;
}

// Takes ownership of a non-null fade. Update runs the fades in the order they were added, one
// after another, so they must be added in time order.
bool SoundPlayData::AddFadeEffect(FadeEffect* fade)
{
    if (fade)
        m_fades.push_back(fade);
    return true;
}

float SoundPlayData::GroupVolumeNow() const
{
    // 1 when the platform has no sound manager, so records still run at their base volume.
    TSoundManager* manager = AudioManager::SoundManager();
    return manager ? manager->GetVolume(m_group) : 1.0f;
}

void SoundPlayData::SetInstanceVolume(float volume)
{
    m_currentVolume = volume;
    if (m_instance)
        m_instance->SetVolume(volume);
}

void SoundPlayData::Initialize(unsigned int now, std::shared_ptr<TSoundInstance> const& instance, float baseVolume,
                               unsigned int length, std::shared_ptr<TSound> const& sound, int group)
{
    // Called by Play and again at each loop pass: it restarts the timeline at now and sets the
    // volume again, while fades keep the placement from the first pass.
    m_status = 1;
    m_instance = instance;
    m_sound = sound;
    m_group = group;
    m_length = length;
    m_baseVolume = baseVolume;
    m_startTime = now;
    m_pauseTime = 0;
    // The lead time before the end becomes the position of the callback,
    // once per record: the passes of a looping record keep it.
    if (!m_callbackTimeSet) {
        m_callbackTimeSet = true;
        // Example: length 5000 with a lead time of 1000 puts the callback at 4000; a lead of 0
        // puts it at 5000, and a lead longer than the sound puts it at 0.
        m_callbackTime = length - std::min(m_callbackTime, length);
    }
    // A temporary fade is dropped here; Update carries its rest across a loop restart itself.
    delete m_tempFade;
    m_tempFade = nullptr;
    float volume = GroupVolumeNow() * m_baseVolume;
    if (m_fades.empty()) {
        SetInstanceVolume(volume);
        return;
    }
    m_fadeIndex = 0;
    for (FadeEffect* fade : m_fades)
        fade->Initialize(length);
    // A first fade that begins at once (within a tick) sets the starting level.
    if (m_fades[0]->m_start <= 16)
        volume *= m_fades[0]->m_from;
    // Otherwise the level stays full until the first fade starts, because Update leaves the volume
    // alone before that.
    SetInstanceVolume(volume);
}

// Returns false when the record is over and should be removed. True keeps it, also for a record
// that is not playing, which is left untouched.
bool SoundPlayData::Update(unsigned int now)
{
    if (m_status != 1)
        return true;
    unsigned int elapsed = Elapsed(now);
    if (m_callback && elapsed >= m_callbackTime) {
        // Forgotten before the call: it fires once per record, and the
        // callback may destroy itself.
        TSoundCallBack* callback = m_callback;
        m_callback = nullptr;
        callback->OnComplete(m_instance, m_sound.lock());
        // The callback stopped this sound: the record is over.
        if (m_status == 3)
            return false;
        if (m_status != 1)
            return true;
        // Read again, because the callback may have changed the record's timeline.
        elapsed = Elapsed(now);
    }
    if (elapsed >= m_length) {
        // A record that does not loop ends at its length; the Sound then kills and disposes it.
        if (!m_loop)
            return false;
        // The engine loops the audio itself; the timeline starts again. A
        // temporary fade runs on across the restart: dropped, it would leave
        // a sound faded out near its loop point playing at full level.
        FadeEffect* const rest = m_tempFade ? RestOfFade(*m_tempFade, elapsed) : nullptr;
        // Initialize keeps the callback position, but m_callback was cleared when it fired, so a
        // looping record's callback comes once and not on each pass.
        Initialize(now, m_instance, m_baseVolume, m_length, m_sound.lock(), m_group);
        if (!rest)
            return true;
        m_tempFade = rest;
        elapsed = 0;
    }
    if (!m_tempFade) {
        // Sequence fades: only the current one is looked at, one step per tick, and before its
        // start the volume is left as it was.
        if (m_fadeIndex < 0 || m_fadeIndex >= int(m_fades.size()))
            return true;
        FadeEffect const* fade = m_fades[m_fadeIndex];
        if (elapsed < fade->m_start)
            return true;
        float const level = GroupVolumeNow() * m_baseVolume;
        if (elapsed < fade->m_end) {
            SetInstanceVolume(level * fade->ValueAt(elapsed));
        } else {
            SetInstanceVolume(level * fade->m_to);
            // A finished fade hands over to the next one; -1 marks the sequence done, so later
            // ticks leave the volume alone.
            ++m_fadeIndex;
            if (m_fadeIndex >= int(m_fades.size()))
                m_fadeIndex = -1;
        }
        return true;
    }
    // While a temporary fade lasts, it takes over from the sequence; its levels multiply the group
    // and base volume, not the level the sequence had reached.
    float const level = GroupVolumeNow() * m_baseVolume;
    if (elapsed < m_tempFade->m_end) {
        SetInstanceVolume(level * m_tempFade->ValueAt(elapsed));
        return true;
    }
    float const to = m_tempFade->m_to;
    SetInstanceVolume(level * to);
    delete m_tempFade;
    m_tempFade = nullptr;
    // Ended at a nonzero level: the sound plays on at that level.
    if (to != 0.0f)
        return true;
    // Faded to silence: the record is either paused where it is, with its timeline frozen as Pause
    // does, or ended.
    if (m_tempFadeEndsPaused) {
        if (m_instance)
            m_instance->Pause(true);
        m_status = 2;
        m_pauseTime = now;
        return true;
    }
    return false;
}

void SoundPlayData::Pause(unsigned int now)
{
    // Only a playing record pauses; the pause time feeds the shift in Resume.
    if (m_status != 1)
        return;
    if (m_instance)
        m_instance->Pause(true);
    m_status = 2;
    m_pauseTime = now;
}

void SoundPlayData::Resume(unsigned int now)
{
    if (m_status != 2)
        return;
    if (m_instance)
        m_instance->Pause(false);
    // Example: started at 2000, paused at 10000, resumed at 13000: the start moves to 5000, so
    // elapsed is again 8000.
    m_status = 1;
    // Timelines, fades and callbacks ignore the paused time.
    m_startTime += now - m_pauseTime;
    m_pauseTime = 0;
}

void SoundPlayData::StartTempFade(unsigned int now, unsigned int duration, float from, float to)
{
    delete m_tempFade;
    // The fade starts at the record's current place on its timeline, so it shares Update's elapsed
    // time. For a record that does not loop it is cut at the end: 3000 ms asked for at 4000 of
    // 5000 runs 1000.
    m_tempFade = new FadeEffect(duration, Elapsed(now), from, to);
    // A looping sound goes on past the end of its pass, and so does the fade.
    m_tempFade->Initialize(m_loop ? std::numeric_limits<unsigned int>::max() : m_length);
}

void SoundPlayData::TempFadeOut(unsigned int now, unsigned int duration, bool pause)
{
    // From full to silent as multipliers of group and base volume, whatever level a sequence fade
    // had reached.
    StartTempFade(now, duration, 1.0f, 0.0f);
    m_tempFadeEndsPaused = pause;
}

void SoundPlayData::TempFadeIn(unsigned int now, unsigned int duration)
{
    // Any running fade is dropped and the instance silenced before Resume, so it cannot sound at
    // full level for a tick. Resume acts only on a paused record; a playing one just fades in
    // again from 0.
    delete m_tempFade;
    m_tempFade = nullptr;
    SetInstanceVolume(0.0f);
    Resume(now);
    StartTempFade(now, duration, 0.0f, 1.0f);
}

void SoundPlayData::Kill()
{
    // The instance is killed only once; later calls only keep the status stopped.
    if (m_status != 3 && m_instance)
        m_instance->Kill();
    m_status = 3;
}

void SoundPlayData::ForgetCallback(TSoundCallBack* callback)
{
    if (m_callback == callback)
        m_callback = nullptr;
}

// --- Sound ---

Sound::Sound(AudioManager* manager, str const& fileName, bool streamed, int group, float volume)
    : m_volume(ClampLevel(volume)), m_group(group), m_manager(manager)
{
    m_asset = TSound::Get(fileName, !streamed, group);
}

Sound::~Sound()
{
    Stop();
}

bool Sound::Play(unsigned int now, SoundPlayData* record)
{
    std::shared_ptr<TSoundInstance> instance;
    unsigned int length = 0;
    if (m_asset) {
        instance = m_asset->Play(record->IsLooping());
        double const ms = double(m_asset->GetSoundLength()) * 1000.0;
        // Seconds become ms, pinned to the unsigned range. A zero, negative or NaN length gives 0,
        // which ends a record that does not loop at its first Update, after its callback.
        length = ms >= 4294967295.0 ? 4294967295u : ms > 0.0 ? unsigned(ms) : 0u;
    }
    // Without an instance (a file that cannot be played) the record runs as
    // a silent timeline of the sound's length, so its callback still comes.
    record->Initialize(now, instance, m_volume, length, m_asset, m_group);
    m_instances.push_back(record);
    // A record takes the state of its sound: it is paused with a paused sound, and it starts a
    // stopped one. The result tells the manager whether to wake.
    if (m_status == 2)
        record->Pause(now);
    else if (m_status == 3)
        m_status = 1;
    return m_status == 1;
}

void Sound::Update(unsigned int now)
{
    if (m_status != 1)
        return;
    // m_stops counts the calls of Stop, so a change during the walk shows that a callback stopped
    // this sound.
    unsigned int const stops = m_stops;
    bool removed = false;
    for (size_t i = 0; i < m_instances.size();) {
        SoundPlayData* record = m_instances[i];
        bool const keep = record->Update(now);
        if (m_stops != stops) {
            // A callback stopped this sound: its records are gone, and any it
            // started since are first updated at the next tick.
            removed = true;
            break;
        }
        if (keep) {
            ++i;
            continue;
        }
        // Records are only appended during the walk, so it is still at i.
        m_instances.erase(m_instances.begin() + long(i));
        // Killed now, then freed now or kept until the manager's walk ends.
        m_manager->Dispose(record);
        removed = true;
    }
    // Records that paused themselves at the end of a temporary fade-out change the status without
    // being removed, so the status is worked out again while that fade-out is on.
    if (removed || m_tempFadedOut)
        UpdateStatus();
    // Once nothing plays after a temporary fade-out, the flag clears and the sound counts as
    // paused, which is the state TempFadeIn acts on.
    if (m_tempFadedOut && m_status != 1) {
        m_tempFadedOut = false;
        m_status = 2;
    }
}

// Playing if any record plays, else paused if any record is paused, else stopped, which includes a
// sound with no records.
void Sound::UpdateStatus()
{
    bool paused = false;
    for (SoundPlayData* record : m_instances) {
        if (record->GetStatus() == 1) {
            m_status = 1;
            return;
        }
        paused = paused || record->GetStatus() == 2;
    }
    m_status = paused ? 2 : 3;
}

void Sound::Pause(unsigned int now)
{
    if (m_status != 1)
        return;
    for (SoundPlayData* record : m_instances)
        record->Pause(now);
    m_status = 2;
}

void Sound::Resume(unsigned int now)
{
    if (m_status != 2)
        return;
    for (SoundPlayData* record : m_instances)
        record->Resume(now);
    m_status = 1;
}

void Sound::TempFadeIn(unsigned int now, unsigned int duration)
{
    // Acts only on a paused sound and fades in only its paused records; the sound counts as
    // playing at once.
    if (m_status != 2)
        return;
    for (SoundPlayData* record : m_instances)
        if (record->GetStatus() == 2)
            record->TempFadeIn(now, duration);
    m_tempFadedOut = false;
    m_status = 1;
}

void Sound::TempFadeOut(unsigned int now, unsigned int duration, bool pause)
{
    // Only playing records fade out; the flag makes Update watch for the moment when none plays.
    if (m_status != 1)
        return;
    for (SoundPlayData* record : m_instances)
        if (record->GetStatus() == 1)
            record->TempFadeOut(now, duration, pause);
    m_tempFadedOut = true;
}

void Sound::Stop()
{
    // The list is emptied before disposal, so no walk over m_instances, here or in Update, meets a
    // disposed record; the count lets Update see the stop.
    ++m_stops;
    std::vector<SoundPlayData*> records;
    records.swap(m_instances);
    for (SoundPlayData* record : records)
        m_manager->Dispose(record);
    m_status = 3;
}

void Sound::ForgetCallback(TSoundCallBack* callback)
{
    for (SoundPlayData* record : m_instances)
        record->ForgetCallback(callback);
}

// --- AudioManager ---

AudioManager::AudioManager()
{
    // Records drop a callback through this hook whenever TSoundCallBack calls it with that
    // callback.
    TSoundCallBack::ms_destroyHook = &AudioManager::ForgetCallback;
    ReadSoundList();
}

AudioManager::~AudioManager()
{
    // Nothing is being updated here, so every sound is freed now; FreeDisposed then frees whatever
    // was still kept for later.
    Delete(0, true);
    FreeDisposed();
    // The hook is cleared only if nothing has replaced it since.
    if (TSoundCallBack::ms_destroyHook == &AudioManager::ForgetCallback)
        TSoundCallBack::ms_destroyHook = nullptr;
}

TSoundManager* AudioManager::SoundManager()
{
    // Looked up each time: at exit the platform may be gone before us.
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetSoundManager() : nullptr;
}

void AudioManager::ReadSoundList()
{
    // Slot 0 stays empty, so id 0 never names a sound: Add returns it on failure, and Delete, Stop
    // and Pause take it to mean all sounds.
    m_slots.assign(1, nullptr);
    TFile file;
    if (!file.Open(str(ms_soundDataFileName), kFileRead)) {
        LogError(ms_soundDataFileName, str(__FILE__), __LINE__, false);
        return;
    }
    unsigned long const size = file.Size();
    std::string text(size, '\0');
    unsigned long const read = size ? file.Read(text.data(), size) : 0;
    // A file that is missing, empty or cannot be read leaves only slot 0 and no names, so every
    // Add fails.
    if (read == 0) {
        LogError("Unable to read file", str(__FILE__), __LINE__, false);
        return;
    }
    text.resize(read);
    // The list is one line: a line break inside it becomes part of the next
    // name, which no script then finds. Said here, naming that name; the
    // break that ends the file is harmless.
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    for (size_t at = text.find_first_of("\r\n"); at < end; at = text.find_first_of("\r\n", at + 1)) {
        // The token holding the break runs from the comma before it to the comma after it; the
        // loop then jumps past that comma, so each bad token is reported once.
        size_t const from = text.rfind(',', at);
        size_t const to = text.find(',', at);
        std::string token = text.substr(from == std::string::npos ? 0 : from + 1,
                                        (to == std::string::npos ? text.size() : to) -
                                            (from == std::string::npos ? 0 : from + 1));
        std::string shown;
        // Breaks are shown escaped, so the message stays on one line.
        for (char c : token)
            shown += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
        str const message = str::getFormatted("%s: a line break inside the list, in \"%s\": the list must be one "
                                              "line, else that name is not found",
                                              ms_soundDataFileName, shown.c_str());
        LogError(message.c_str(), str(__FILE__), __LINE__, false);
        at = to == std::string::npos ? text.size() : to;
    }
    // The comma is the only separator; nothing is trimmed and empty tokens
    // are skipped. The leading count is not trusted: the slots follow the
    // pairs actually read.
    std::vector<std::string> tokens;
    for (size_t at = 0; at <= text.size();) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        if (comma > at)
            tokens.push_back(text.substr(at, comma - at));
        at = comma + 1;
    }
    if (tokens.empty())
        return;
    // Token 0 is the count and is skipped; the pairs are counted from the tokens that exist.
    // Example: "3,door,1,bell,2,wind,3" gives seven tokens and three pairs, so ids 1 to 3 in four
    // slots.
    size_t const pairs = tokens.size() / 2;
    m_slots.assign(pairs + 1, nullptr);
    for (size_t i = 1; i < tokens.size(); i += 2) {
        std::string const& name = tokens[i];
        // A last name without an id reads as 0 and is reported, e.g. the name b in "2,a,1,b".
        std::string const idText = i + 1 < tokens.size() ? tokens[i + 1] : std::string();
        long const id = ReadInt(idText.c_str());
        // Ids outside 1..pairs are reported and dropped. Two names may share an id, and a name
        // listed twice keeps the later id.
        if (id < 1 || (unsigned long)id > pairs) {
            str const message = str::getFormatted("%s: the id \"%s\" of \"%s\" is not between 1 and %lu",
                                                  ms_soundDataFileName, idText.c_str(), name.c_str(),
                                                  (unsigned long)pairs);
            LogError(message.c_str(), str(__FILE__), __LINE__, false);
            continue;
        }
        m_names[str(name.c_str(), name.size())] = unsigned(id);
    }
}

Sound* AudioManager::GetSound(unsigned int id) const
{
    // Out-of-range ids give null, and so does slot 0.
    return id < m_slots.size() ? m_slots[id] : nullptr;
}

unsigned int AudioManager::Add(str const& name, bool streamed)
{
    std::string base, options;
    SplitName(name, &base, &options);
    // Options are found anywhere in the lowercased text after '?': the group as an int, the volume
    // as a float. Example: "door?Volume=0.5&group=3" gives group 3 and volume 0.5; without
    // options, group 1000 and volume 1.
    int group = 1000;
    float volume = 1.0f;
    size_t const groupAt = options.find("group=");
    if (groupAt != std::string::npos)
        group = int(ReadInt(options.c_str() + groupAt + 6));
    size_t const volumeAt = options.find("volume=");
    if (volumeAt != std::string::npos)
        volume = std::strtof(options.c_str() + volumeAt + 7, nullptr);

    // An empty base, as from "" or "?volume=1", gives 0 without a report.
    if (base.empty())
        return 0;
    auto const found = m_names.find(str(base.c_str(), base.size()));
    if (found == m_names.end()) {
        // An unknown base is reported once, and not at all if NoteReported already listed it.
        if (!m_checked.count(base) && m_reported.insert(base).second)
            LogError(name.c_str(), str(__FILE__), __LINE__, false);
        return 0;
    }
    unsigned int const id = found->second;
    // A sound already loaded only gains a reference; the options and streamed flag of this call
    // are not applied to it.
    if (Sound* sound = GetSound(id)) {
        ++sound->m_references;
        return id;
    }
    // The file name is made from the id through ms_soundDataDirectory, e.g. "audio/7" for id 7.
    auto* sound = new Sound(this, str::getFormatted(ms_soundDataDirectory, int(id)), streamed, group, volume);
    m_slots[id] = sound;
    m_loaded.push_back(sound);
    // Tells a running Update walk that m_loaded changed.
    m_listChanged = true;
    return id;
}

void AudioManager::Delete(unsigned int id, bool force)
{
    // All at once: references are ignored and the group volume trees are deleted too, but the name
    // list stays, so Add works again afterwards.
    if (id == 0) {
        std::vector<Sound*> sounds;
        sounds.swap(m_loaded);
        std::fill(m_slots.begin(), m_slots.end(), nullptr);
        m_pausedBeforeAppPause.clear();
        for (Sound* sound : sounds)
            Dispose(sound);
        for (GroupVolume* root : m_roots)
            delete root;
        m_roots.clear();
        m_state = kStopped;
        m_listChanged = true;
        return;
    }
    Sound* sound = GetSound(id);
    if (!sound)
        return;
    // Without force, only the last reference unloads the sound.
    if (!force && --sound->m_references > 0)
        return;
    // The sound is taken out of every list before disposal, so no walk and no later resume reaches
    // it.
    m_loaded.erase(std::find(m_loaded.begin(), m_loaded.end(), sound));
    auto paused = std::find(m_pausedBeforeAppPause.begin(), m_pausedBeforeAppPause.end(), sound);
    if (paused != m_pausedBeforeAppPause.end())
        m_pausedBeforeAppPause.erase(paused);
    m_slots[id] = nullptr;
    Dispose(sound);
    if (m_state != kStopped)
        RecomputeState();
    m_listChanged = true;
}

void AudioManager::Release(unsigned int id)
{
    // Goes through m_instance rather than this object, with references counted.
    if (id != 0 && m_instance)
        m_instance->Delete(id, false);
}

void AudioManager::RecomputeState()
{
    // The same rule as Sound::UpdateStatus, applied to the loaded sounds.
    if (m_loaded.empty()) {
        m_state = kStopped;
        return;
    }
    bool paused = false;
    for (Sound* sound : m_loaded) {
        if (sound->m_status == 1) {
            m_state = kPlaying;
            return;
        }
        paused = paused || sound->m_status == 2;
    }
    m_state = paused ? kPaused : kStopped;
}

bool AudioManager::AnyPlaying() const
{
    for (Sound* sound : m_loaded)
        if (sound->m_status == 1)
            return true;
    return false;
}

void AudioManager::Wake()
{
    // Update hands SetSingletonState true when it finds nothing playing; Wake hands it false,
    // together with the playing state.
    m_state = kPlaying;
    if (WindowManager* tick = WindowManager::m_instance)
        tick->SetSingletonState(this, false);
}

bool AudioManager::Play(unsigned int id, SoundPlayData* record)
{
    // Without a record, the play is a single pass with no callback. The record passes to the
    // sound, or is deleted here when the id names no loaded sound.
    if (!record)
        record = new SoundPlayData(false, nullptr, 0);
    Sound* sound = GetSound(id);
    if (!sound) {
        delete record;
        return false;
    }
    // True once the sound has taken the record, even if it stays paused; the manager wakes only
    // when the sound ends up playing.
    if (sound->Play(Now(), record) && m_state != kPlaying)
        Wake();
    return true;
}

bool AudioManager::PlayFade(unsigned int id, FadeEffect* fadeIn, FadeEffect* fadeOut, SoundPlayData* record)
{
    if (!record)
        record = new SoundPlayData(false, nullptr, 0);
    // Fade-in before fade-out, the order the record runs them in; null fades are skipped.
    record->AddFadeEffect(fadeIn);
    record->AddFadeEffect(fadeOut);
    return Play(id, record);
}

void AudioManager::Stop(unsigned int id)
{
    if (id == 0) {
        for (Sound* sound : m_loaded)
            sound->Stop();
        // All sounds are stopped, so the state is set without a walk.
        m_state = kStopped;
        return;
    }
    Sound* sound = GetSound(id);
    if (!sound)
        return;
    sound->Stop();
    if (m_state != kStopped && !AnyPlaying())
        m_state = kStopped;
}

void AudioManager::Pause(unsigned int id)
{
    unsigned int const now = Now();
    if (id == 0) {
        // After Sound::Pause no sound is playing, so the state ends as the status of a sound that
        // is not stopped (paused), or stopped when all are; the copy relies on Sound and manager
        // sharing one numbering.
        m_state = kStopped;
        for (Sound* sound : m_loaded) {
            sound->Pause(now);
            if (sound->m_status != 3)
                m_state = sound->m_status;
        }
        return;
    }
    Sound* sound = GetSound(id);
    if (!sound)
        return;
    sound->Pause(now);
    if (m_state == kPaused) {
        // The application pause is on, or nothing plays: ResumeAM must
        // leave this one paused.
        if (std::find(m_pausedBeforeAppPause.begin(), m_pausedBeforeAppPause.end(), sound) ==
            m_pausedBeforeAppPause.end())
            m_pausedBeforeAppPause.push_back(sound);
    } else if (!AnyPlaying()) {
        m_state = kPaused;
    }
}

void AudioManager::ApplyAndWake(unsigned int id, std::function<void(Sound*)> const& step)
{
    // The state changes here only when a sound ends up playing; the manager then wakes.
    bool playing = false;
    if (id == 0) {
        for (Sound* sound : m_loaded) {
            step(sound);
            playing = playing || sound->m_status == 1;
        }
    } else if (Sound* sound = GetSound(id)) {
        step(sound);
        playing = sound->m_status == 1;
    }
    if (playing)
        Wake();
}

void AudioManager::Resume(unsigned int id)
{
    unsigned int const now = Now();
    ApplyAndWake(id, [now](Sound* sound) { sound->Resume(now); });
}

void AudioManager::TempFadeIn(unsigned int duration, unsigned int id)
{
    unsigned int const now = Now();
    ApplyAndWake(id, [now, duration](Sound* sound) { sound->TempFadeIn(now, duration); });
}

void AudioManager::TempFadeOut(unsigned int duration, bool pause, unsigned int id)
{
    unsigned int const now = Now();
    ApplyAndWake(id, [now, duration, pause](Sound* sound) { sound->TempFadeOut(now, duration, pause); });
}

void AudioManager::PauseAM()
{
    unsigned int const now = Now();
    // Sounds that are already paused are remembered and left as they are, so ResumeAM does not
    // start them.
    m_pausedBeforeAppPause.clear();
    for (Sound* sound : m_loaded) {
        if (sound->m_status == 2)
            m_pausedBeforeAppPause.push_back(sound);
        else
            sound->Pause(now);
    }
    // Paused even when nothing was loaded or playing, which makes Pause(id) record later pauses
    // for ResumeAM.
    m_state = kPaused;
}

void AudioManager::ResumeAM()
{
    unsigned int const now = Now();
    bool playing = false;
    for (Sound* sound : m_loaded) {
        // A sound paused before PauseAM, or by Pause(id) while it was on, stays paused and leaves
        // the list.
        auto kept = std::find(m_pausedBeforeAppPause.begin(), m_pausedBeforeAppPause.end(), sound);
        if (kept != m_pausedBeforeAppPause.end()) {
            m_pausedBeforeAppPause.erase(kept);
            continue;
        }
        sound->Resume(now);
        playing = playing || sound->m_status == 1;
    }
    m_pausedBeforeAppPause.clear();
    if (playing)
        Wake();
}

void AudioManager::NoteReported(str const& name)
{
    std::string base, options;
    SplitName(name, &base, &options);
    // Keyed by the base name, so Add stays silent about that name whatever its options.
    m_checked.insert(base);
}

bool AudioManager::ReportedByCheck(str const& name) const
{
    std::string base, options;
    SplitName(name, &base, &options);
    return m_checked.count(base) != 0;
}

bool AudioManager::Lists(str const& name) const
{
    std::string base, options;
    SplitName(name, &base, &options);
    return m_names.count(str(base.c_str(), base.size())) != 0;
}

int AudioManager::GetStatus(str const& name) const
{
    std::string base, options;
    SplitName(name, &base, &options);
    // 0 when the name is unknown or its sound is not loaded, else the sound's status: 1 playing, 2
    // paused, 3 stopped.
    auto const found = m_names.find(str(base.c_str(), base.size()));
    if (found == m_names.end())
        return 0;
    Sound* sound = GetSound(found->second);
    return sound ? sound->m_status : 0;
}

bool AudioManager::AddGroupVolume(int parentId, int id, float level)
{
    auto* group = new GroupVolume(id, level);
    // A parent id of -1 makes a new root, on which SetVolume(1.0f) is then called; otherwise the
    // group goes under the first root that holds the parent, and it is freed if none does.
    if (parentId == -1) {
        m_roots.push_back(group);
        group->SetVolume(1.0f);
        return true;
    }
    for (GroupVolume* root : m_roots)
        if (root->Add(parentId, group))
            return true;
    delete group;
    return false;
}

bool AudioManager::SetGroupVolume(int id, float level)
{
    // Root ids are matched first and set through SetRootNodeVolume; only after that are the trees
    // searched.
    for (GroupVolume* root : m_roots) {
        if (root->GetId() == id) {
            root->SetRootNodeVolume(level);
            return true;
        }
    }
    for (GroupVolume* root : m_roots)
        if (root->SetVolume(id, level))
            return true;
    return false;
}

bool AudioManager::AddGroupVolumeFadeEffect(int id, FadeEffect* fade)
{
    return AddGroupVolumeFadeEffect(id, fade, nullptr);
}

bool AudioManager::AddGroupVolumeFadeEffect(int id, FadeEffect* fade, void const* owner)
{
    // A null fade is refused; otherwise the first root that accepts the fade takes it, with the
    // owner passed along for PutGroupFadeBack.
    if (!fade)
        return false;
    for (GroupVolume* root : m_roots)
        if (root->AddFadeEffect(id, fade, owner))
            return true;
    return false;
}

bool AudioManager::PutGroupFadeBack(int id, void const* owner)
{
    GroupVolume* group = FindGroup(id);
    return group && group->PutFadeBack(owner);
}

GroupVolume* AudioManager::FindGroup(int id) const
{
    for (GroupVolume* root : m_roots)
        if (GroupVolume* group = root->Find(id))
            return group;
    return nullptr;
}

namespace {

// Frees now, or keeps for after the walk of the tick in progress.
template <class T>
void DisposeOf(T* object, bool later, std::vector<T*>* kept)
{
    // During the walk a caller further up the stack may still hold the object, so freeing waits
    // for FreeDisposed.
    if (later)
        kept->push_back(object);
    else
        delete object;
}

}  // namespace

void AudioManager::Dispose(SoundPlayData* record)
{
    // Killed at once, so the sound stops now even when freeing waits.
    record->Kill();
    DisposeOf(record, m_updating, &m_disposedRecords);
}

void AudioManager::Dispose(Sound* sound)
{
    // Stopped first, which disposes its records the same way.
    sound->Stop();
    DisposeOf(sound, m_updating, &m_disposedSounds);
}

void AudioManager::FreeDisposed()
{
    // Sounds go first; each one was stopped when disposed, so its destructor finds no records.
    // Both lists are swapped out before deleting, so the member vectors are not changed while they
    // are walked.
    std::vector<Sound*> sounds;
    sounds.swap(m_disposedSounds);
    for (Sound* sound : sounds)
        delete sound;
    std::vector<SoundPlayData*> records;
    records.swap(m_disposedRecords);
    for (SoundPlayData* record : records)
        delete record;
}

void AudioManager::ForgetCallback(TSoundCallBack* callback)
{
    // Static, because the hook has no object: it reaches the manager through m_instance and does
    // nothing without one.
    AudioManager* manager = m_instance;
    if (!manager)
        return;
    for (Sound* sound : manager->m_loaded)
        sound->ForgetCallback(callback);
}

void AudioManager::Update()
{
    // When not playing, the manager tells WindowManager so and skips the walk; Wake reverses this.
    if (m_state != kPlaying) {
        if (WindowManager* tick = WindowManager::m_instance)
            tick->SetSingletonState(this, true);
        return;
    }
    unsigned int const now = Now();
    // Each sound is numbered by its place before the walk, so the walk can find its place again if
    // a callback changes m_loaded.
    for (size_t i = 0; i < m_loaded.size(); ++i)
        m_loaded[i]->m_index = int(i);
    m_listChanged = false;
    bool playing = false;
    m_updating = true;
    size_t at = 0;
    while (at < m_loaded.size()) {
        Sound* sound = m_loaded[at];
        // Loaded during this walk: it is first updated at the next tick. One
        // that a callback already started counts as playing, or the manager
        // would leave the tick with it.
        if (sound->m_index == -1) {
            for (; at < m_loaded.size(); ++at)
                playing = playing || m_loaded[at]->m_status == 1;
            break;
        }
        int const index = sound->m_index;
        sound->Update(now);
        if (!m_listChanged) {
            playing = playing || sound->m_status == 1;
            ++at;
            continue;
        }
        // A callback loaded or deleted sounds: find the place again by the
        // numbers given above.
        m_listChanged = false;
        at = 0;
        // Skips the sounds numbered up to the one just updated, counting their status. Example: A,
        // B, C numbered 0, 1, 2; B's callback deletes A; the scan of B, C stops after B, and C
        // comes next.
        while (at < m_loaded.size() && m_loaded[at]->m_index != -1 && m_loaded[at]->m_index <= index) {
            playing = playing || m_loaded[at]->m_status == 1;
            ++at;
        }
    }
    for (GroupVolume* root : m_roots)
        root->Update(now);
    m_updating = false;
    // The walk is over, so nothing up the stack still holds the disposed objects.
    FreeDisposed();
    // Checked against kPlaying because a callback may have stopped or paused everything during the
    // walk; otherwise the state becomes paused when sounds are loaded and stopped when none are.
    if (m_state == kPlaying && !playing)
        m_state = m_loaded.empty() ? kStopped : kPaused;
}
