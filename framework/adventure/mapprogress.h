// PlayerProgress: what the map and the tutorial pop-ups read and write of
// the player's progress. The adventure layer sits below the game's profile
// record, so the game installs an implementation over its record at
// start-up; without one the player is on the way to the first location,
// has seen no tutorial, and nothing is recorded.
#pragma once

class PlayerProgress {
public:
    virtual ~PlayerProgress() {}

    // The location the player is about to play (counted from 1), or its
    // index in the profile (counted from 0).
    virtual unsigned int GetCurrentLocation(bool zeroBased) = 0;
    // Bit n set: tutorial n has been shown.
    virtual unsigned char GetTutorialsShown() = 0;
    virtual void AddTutorialShown(unsigned int bit) = 0;
    virtual void SetGameState(unsigned char state) = 0;
    virtual void SaveProfile() = 0;

    // Not owned; null when the game has installed none.
    static inline PlayerProgress* ms_instance = nullptr;

    // The same questions, answered with the defaults when there is none.
    static unsigned int CurrentLocation(bool zeroBased)
    {
        return ms_instance ? ms_instance->GetCurrentLocation(zeroBased) : (zeroBased ? 0u : 1u);
    }
    static unsigned char TutorialsShown() { return ms_instance ? ms_instance->GetTutorialsShown() : 0; }
};
