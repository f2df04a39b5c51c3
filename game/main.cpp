// The program's entry, for now: starts the engine, runs the main script
// "scripts/mainloop.lua" in the window script and hands every event to the
// window manager until the player closes the window (or presses Escape).
// The game's own start-up takes this place once it joins the build.
#include "framework/animatedbitmapwindow.h"
#include "framework/audiomanager.h"
#include "framework/deltatime.h"
#include "framework/screentypes.h"
#include "framework/frameworkutils.h"
#include "framework/transformmanager.h"
#include "framework/windowmanager.h"
#include "game/emberoverlay.h"
#include "nblib/base/config.h"
#include "nblib/lua/lua.h"
#include "nblib/platform/entry.h"
#include "nblib/platform/platform.h"
#include "nblib/render/rendererseams.h"
#include "nblib/sound/soundmanager.h"
#include "nblib/sound/soundseams.h"
#include "nblib/state/gamestate.h"
#include "nblib/state/gamestateseams.h"
#include "nblib/window/modalwindow.h"
#include "nblib/script/script.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"
#include "nblib/window/windowscriptseams.h"
#include "nblib/window/windowseams.h"

namespace {

// The subsystems this program links.
class TProgramSeams : public TRendererSeams, public TWindowSeams, public TWindowScriptSeams, public TSoundSeams,
                      public TGameStateSeams {};

// "mute" in the game-state store reaches the sound manager's master volume
// (the state layer sits above sound and cannot see it).
class TSoundMasterVolume : public TMasterVolume {
public:
    float GetVolume() override {
        TSoundManager* sound = Manager();
        return sound ? sound->GetVolume(-1) : 1.0f;
    }
    void SetVolume(float volume) override {
        if (TSoundManager* sound = Manager()) sound->SetVolume(volume);
    }

private:
    static TSoundManager* Manager() {
        TPlatform* platform = TPlatform::GetInstance();
        return platform ? platform->GetSoundManager() : nullptr;
    }
};

// Escape opens the game scripts' quit dialog, unless it is already the top
// modal window. Scripts without that dialog quit at once.
void AskToQuit(TPlatform* platform, TWindowManager* manager) {
    TModalWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    if (top && top->GetName() == str("quitverify")) return;
    TWindowScriptLink* link = manager ? manager->GetScript() : nullptr;
    TScript* script = link ? link->GetScript() : nullptr;
    if (!script) {
        platform->Exit(0);
        return;
    }
    lua_State* L = script->GetState();
    lua_pushstring(L, "DisplayQuitVerify");
    lua_gettable(L, LUA_GLOBALSINDEX);
    bool const defined = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (defined)
        script->DoLuaString(str("DisplayQuitVerify();"), -1, 0);
    else
        platform->Exit(0);
}

void GameMain(TPlatform* platform, char const*) {
    // The framework singletons in their start-up order; the frame time comes
    // first. The tick updates the transform manager, then the audio manager,
    // while they have work.
    CreateSingleton<DeltaTime>();
    AudioManager* audio = CreateSingleton<AudioManager>();
    TransformManager* transforms = CreateSingleton<TransformManager>();
    WindowManager* tick = CreateSingleton<WindowManager>();
    tick->AddToUpdateList(transforms, true);
    tick->AddToUpdateList(audio, true);
    // The effects (1000) and music (1001) volume groups at the default level
    // of 0.75, until the saved settings make them.
    audio->AddGroupVolume(-1, 1000, 0.75f);
    audio->AddGroupVolume(-1, 1001, 0.75f);
    InitChannelShiftsAndMasks();
    platform->AdoptTask(tick);
    platform->SetDisplay(800, 600, false);
    TWindowManager* manager = platform->GetWindowManager();
    if (manager) RegisterScreenWindowTypes(*manager);
    if (manager) manager->AddWindowType(str("AnimatedBitmap"), AnimatedBitmapWindow::ClassId());
    if (manager) manager->RunScript(manager->GetTopModalWindow(), "scripts/mainloop.lua");
    // The title music, streamed and looping in the music group, which fades
    // in over two seconds from now (the screen is built: the frame time
    // starts over, as a screen's own start-up will do).
    DeltaTime::m_instance->ResetTime();
    unsigned int const music = audio->Add(str("music?group=1001"), true);
    if (music) {
        auto* fadeIn = new FadeEffect(2000, 0, 0.0f, 1.0f);
        if (!audio->AddGroupVolumeFadeEffect(1001, fadeIn)) delete fadeIn;
        audio->Play(music, new SoundPlayData(true, nullptr, 0));
    }
    // Rising embers over the title picture (320 x 200 at twice its size,
    // centred by scripts/mainloop.lua).
    if (manager) manager->AdoptOverlayWindow(new TEmberOverlay("assets/fx/embers.lua", TRect{80, 100, 720, 500}));
    for (;;) {
        TEvent event;
        platform->GetEvent(&event);
        if (event.type == TEvent::kQuit || event.type == TEvent::kExit) break;
        if (event.type == TEvent::kKeyDown && event.param == TEvent::kEscape) AskToQuit(platform, manager);
        if (manager) manager->HandleEvent(&event);
    }
    // The tick goes before the engine's window script; the rest at exit.
    platform->OrphanTask(tick);
    Singleton<WindowManager>::Destroy();
}

} // namespace

int main(int argc, char** argv) {
    TProgramSeams seams;
    TEngineSeams::Install(&seams);
    TSoundMasterVolume masterVolume;
    TMasterVolume::Install(&masterVolume);
    // Every 2D particle renderer of the game draws plain triangle lists.
    TConfig::SetConfig(TConfig::kBrokenIndexedVerts, "1");
    int const result = NimbrelExec(argc, argv, &GameMain, false);
    TMasterVolume::Install(nullptr);
    TEngineSeams::Install(nullptr);
    return result;
}
