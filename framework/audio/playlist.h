// Playlist: streamed music tracks played one after another, each fading in
// while the one before fades out. It fades its volume groups, fades itself
// out and back in, and takes the music over from another playlist, so that a
// track shared by two scenes plays on without a break.
#pragma once

#include <memory>
#include <vector>

#include "nblib/base/str.h"
#include "nblib/sound/sound.h"

class TLuaTable;

class Playlist {
public:
    // Advances its playlist when a track reaches its crossfade point.
    class CallBack : public TSoundCallBack {
    public:
        explicit CallBack(Playlist* playlist) : m_playlist(playlist) {}
        void OnComplete(std::shared_ptr<TSoundInstance>, std::shared_ptr<TSound>) override;
        Playlist* m_playlist;
    };

    // Reads "timefadeout", "timecrossfade" (ms) and the "groupid" array.
    explicit Playlist(TLuaTable* table);
    // Releases every track and puts back a fade it gave its groups.
    ~Playlist();
    Playlist(Playlist const&) = delete;
    Playlist& operator=(Playlist const&) = delete;

    // Only while not playing (a fatal error otherwise). A name the sound
    // list does not hold is left out.
    void AddTrack(str const& name);
    // From the first track; a playlist without tracks plays nothing.
    void Play();
    void TrackComplete();
    // Fades every group of the playlist; starts playing when stopped.
    void Fade(float from, float to, unsigned int duration);
    void FadeOut();
    void Pause();
    void Resume();
    void SwapWithPlaylist(Playlist* other);

    bool IsPlaying() const { return m_playing; }
    bool IsFadedOut() const { return m_fadedOut; }
    // The audio-manager id of the current track; 0 when none.
    unsigned int CurrentTrack() const { return m_current < m_tracks.size() ? m_tracks[m_current] : 0; }
    std::vector<unsigned int> const& GetTracks() const { return m_tracks; }
    CallBack* GetCallBack() const { return m_callback; }

private:
    // Plays the current track with fades of the given length.
    void PlayCurrentTrack(unsigned int fadeTime);
    void StartFromFirst(unsigned int fadeTime);
    bool Contains(unsigned int track) const;

    bool m_playing = false;
    bool m_fadedOut = false;
    std::vector<int> m_groupIds;
    unsigned int m_timeFadeOut = 0;
    unsigned int m_timeCrossFade = 0;
    CallBack* m_callback = nullptr;
    std::vector<unsigned int> m_tracks;
    size_t m_current = 0;
};
