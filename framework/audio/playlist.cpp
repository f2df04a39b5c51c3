#include "framework/audio/playlist.h"

#include <algorithm>

#include "framework/audio/audiomanager.h"
#include "framework/core/logerror.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

AudioManager* Audio() { return AudioManager::m_instance; }

// A time in ms from a table: negative and absurd values count as 0.
unsigned int Milliseconds(TLuaTable* table, char const* key)
{
    double const value = table ? table->GetNumber(key, 0.0) : 0.0;
    return value > 0.0 && value < 4294967295.0 ? unsigned(value) : 0u;
}

}  // namespace

void Playlist::CallBack::OnComplete(std::shared_ptr<TSoundInstance>, std::shared_ptr<TSound>)
{
    m_playlist->TrackComplete();
}

Playlist::Playlist(TLuaTable* table)
{
    m_timeFadeOut = Milliseconds(table, "timefadeout");
    m_timeCrossFade = Milliseconds(table, "timecrossfade");
    if (TLuaTable* groups = table ? table->GetTable("groupid") : nullptr) {
        for (int i = 1, n = groups->GetSize(); i <= n; ++i)
            m_groupIds.push_back(int(groups->GetNumber(double(i), 0.0)));
        delete groups;
    }
}

Playlist::~Playlist()
{
    // A fade of its groups goes with it: the next music is not left quieter.
    if (AudioManager* audio = Audio())
        for (int group : m_groupIds)
            audio->PutGroupFadeBack(group, this);
    for (unsigned int track : m_tracks)
        AudioManager::Release(track);
    // A record still holding the callback forgets it here.
    delete m_callback;
}

void Playlist::AddTrack(str const& name)
{
    if (m_playing) {
        LogError("ERROR: Added Track to a playing Playlist.", str(__FILE__), __LINE__, true);
        return;
    }
    // A name that is not listed was reported by Add and is left out: as id 0
    // it would stall the list at its turn.
    AudioManager* audio = Audio();
    if (unsigned int const id = audio ? audio->Add(name, true) : 0)
        m_tracks.push_back(id);
    m_current = 0;
}

void Playlist::StartFromFirst(unsigned int fadeTime)
{
    m_playing = true;
    m_current = 0;
    delete m_callback;
    m_callback = m_tracks.size() > 1 ? new CallBack(this) : nullptr;
    PlayCurrentTrack(fadeTime);
}

void Playlist::Play()
{
    if (m_tracks.empty())
        return;
    StartFromFirst(m_timeCrossFade);
}

void Playlist::PlayCurrentTrack(unsigned int fadeTime)
{
    AudioManager* audio = Audio();
    if (!audio || m_current >= m_tracks.size())
        return;
    // The callback comes crossfade ms before the end, just as the fade-out
    // begins: the next track fades in under it. One track loops instead.
    auto* record = new SoundPlayData(m_tracks.size() == 1, m_callback, m_timeCrossFade);
    audio->PlayFade(m_tracks[m_current], new FadeEffect(fadeTime, 0, 0.0f, 1.0f),
                    new FadeEffect(fadeTime, FadeEffect::ms_fromEnd, 1.0f, 0.0f), record);
}

void Playlist::TrackComplete()
{
    if (m_tracks.empty())
        return;
    if (++m_current >= m_tracks.size())
        m_current = 0;
    m_fadedOut = false;
    if (m_playing)
        PlayCurrentTrack(m_timeCrossFade);
}

void Playlist::Fade(float from, float to, unsigned int duration)
{
    if (AudioManager* audio = Audio()) {
        for (int group : m_groupIds) {
            auto* fade = new FadeEffect(duration, 0, from, to);
            if (!audio->AddGroupVolumeFadeEffect(group, fade, this))
                delete fade;
        }
    }
    if (!m_playing)
        Play();
}

void Playlist::FadeOut()
{
    if (!m_playing)
        return;
    // Id 0 would fade every sound: only a track of this list fades.
    AudioManager* audio = Audio();
    if (audio && CurrentTrack())
        audio->TempFadeOut(m_timeFadeOut, true, CurrentTrack());
    m_playing = false;
    m_fadedOut = true;
}

void Playlist::Pause()
{
    AudioManager* audio = Audio();
    if (audio && CurrentTrack())
        audio->Pause(CurrentTrack());
}

void Playlist::Resume()
{
    AudioManager* audio = Audio();
    if (!audio || !CurrentTrack())
        return;
    // A faded-out playlist stays paused.
    if (m_playing)
        audio->Resume(CurrentTrack());
    else
        audio->Pause(CurrentTrack());
}

bool Playlist::Contains(unsigned int track) const
{
    return track != 0 && std::find(m_tracks.begin(), m_tracks.end(), track) != m_tracks.end();
}

void Playlist::SwapWithPlaylist(Playlist* other)
{
    if (!other || other == this)
        return;
    AudioManager* audio = Audio();
    unsigned int const shared = other->CurrentTrack();
    if (Contains(shared)) {
        // The music goes on: this playlist advances from the running track.
        delete m_callback;
        m_callback = nullptr;
        unsigned int const mine = CurrentTrack();
        if (mine && !other->Contains(mine) && audio)
            audio->Stop(mine);
        m_current = size_t(std::find(m_tracks.begin(), m_tracks.end(), shared) - m_tracks.begin());
        if (other->m_callback) {
            m_callback = other->m_callback;
            m_callback->m_playlist = this;
            other->m_callback = nullptr;
        }
        other->m_playing = false;
        other->m_current = other->m_tracks.size();
        other->m_fadedOut = false;
        m_playing = true;
        return;
    }
    if (other->m_playing) {
        if (audio && shared)
            audio->TempFadeOut(other->m_timeFadeOut, true, shared);
        other->m_playing = false;
        other->m_fadedOut = true;
    }
    if (!m_fadedOut) {
        if (!m_tracks.empty())
            StartFromFirst(m_timeFadeOut);
    } else if (!m_playing && audio && CurrentTrack()) {
        audio->TempFadeIn(m_timeFadeOut, CurrentTrack());
    }
    m_fadedOut = false;
    m_playing = !m_tracks.empty();
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_playlistKeys({"Playlist", nullptr, "How a playlist fades.",
        {{"timefadeout", TKeyKind::Number, false, "the fade-out, ms"},
         {"timecrossfade", TKeyKind::Number, false, "the crossfade of two tracks, ms"},
         {"groupid", TKeyKind::Table, false, "its volume groups, a list of numbers"}}});

}  // namespace
