// The movie host: plays a movie in a window laid over the game window.
//
// Movies need a player inside a web view, which this platform does not
// have. A host is therefore never ready: Start reports failure, IsPlaying is
// false and Stop does nothing, so callers take their fallback (the window
// script deletes the host and the game carries on without the movie).
#pragma once

// True while a movie window is showing (never on this platform). Read by
// event translation (the full-screen key is ignored then) and the display
// code.
extern bool gbFlashPlaying;

class TFlashHostData;

class TFlashHost {
public:
    explicit TFlashHost(char const* movie);
    ~TFlashHost();
    TFlashHost(TFlashHost const&) = delete;
    TFlashHost& operator=(TFlashHost const&) = delete;

    // False: no movie can be played here.
    bool Start(bool loop, bool withStrings, bool third);
    bool IsPlaying();
    void Stop();

private:
    char* mMovie;
    TFlashHostData* mData;
};
