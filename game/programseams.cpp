/*
 * Joins the engine's seam interfaces into one object and installs it, with a master-volume bridge,
 * for as long as a GameProgramSeams lives. TProgramSeams adds nothing of its own; it only inherits
 * every seam class. Parts keeps both objects on the heap, so the header needs no engine types. The
 * constructor installs both, and the destructor uninstalls them in reverse order.
 */
#include "game/programseams.h"

#include "nblib/platform/platform.h"
#include "nblib/render/rendererseams.h"
#include "nblib/sound/soundmanager.h"
#include "nblib/sound/soundseams.h"
#include "nblib/state/gamestate.h"
#include "nblib/state/gamestateseams.h"
#include "nblib/window/windowscriptseams.h"
#include "nblib/window/windowseams.h"

namespace {

class TProgramSeams : public TRendererSeams, public TWindowSeams, public TWindowScriptSeams, public TSoundSeams,
                      public TGameStateSeams {};

// "mute" in the game-state store reaches the sound manager's master volume
// (the state layer sits above sound and cannot see it).
class TSoundMasterVolume : public TMasterVolume {
public:
    float GetVolume() override
    {
        TSoundManager* sound = Manager();
        // When there is no platform or no sound manager, this reports full volume, 1.0, and a set
        // is dropped.
        return sound ? sound->GetVolume(-1) : 1.0f;
    }
    void SetVolume(float volume) override
    {
        if (TSoundManager* sound = Manager())
            sound->SetVolume(volume);
    }

private:
    static TSoundManager* Manager()
    {
        TPlatform* platform = TPlatform::GetInstance();
        return platform ? platform->GetSoundManager() : nullptr;
    }
};

}  // namespace

struct GameProgramSeams::Parts {
    TProgramSeams seams;
    TSoundMasterVolume masterVolume;
};

GameProgramSeams::GameProgramSeams() : m_parts(std::make_unique<Parts>())
{
    TEngineSeams::Install(&m_parts->seams);
    TMasterVolume::Install(&m_parts->masterVolume);
}

GameProgramSeams::~GameProgramSeams()
{
    // Both are uninstalled before the unique_ptr frees Parts, so no installed pointer outlives its
    // object.
    TMasterVolume::Install(nullptr);
    TEngineSeams::Install(nullptr);
}
