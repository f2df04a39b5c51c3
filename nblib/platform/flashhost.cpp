#include "nblib/platform/flashhost.h"

#include <cstdlib>
#include <cstring>

#include "nblib/base/debug.h"

bool gbFlashPlaying = false;

// What a host knows about its movie. Without a player it is never ready.
class TFlashHostData {
public:
    explicit TFlashHostData(char const* movie) {
        WriteDbg("TFlashHost: no movie player on this platform; %s is skipped", movie ? movie : "");
    }
    bool mReady = false;
};

TFlashHost::TFlashHost(char const* movie)
    : mMovie(strdup(movie ? movie : "")), mData(new TFlashHostData(movie)) {}

TFlashHost::~TFlashHost() {
    delete mData;
    free(mMovie);
}

bool TFlashHost::Start(bool, bool, bool) {
    return mData->mReady;
}

bool TFlashHost::IsPlaying() {
    return mData->mReady;
}

void TFlashHost::Stop() {}
