// The program's entry, for now: starts the engine, runs the main script
// "scripts/mainloop.lua" in the window script and hands every event to the
// window manager until the player closes the window (or presses Escape).
// The game's own start-up takes this place once it joins the build.
#include "framework/deltatime.h"
#include "framework/transformmanager.h"
#include "framework/windowmanager.h"
#include "nblib/platform/entry.h"
#include "nblib/platform/platform.h"
#include "nblib/render/rendererseams.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptseams.h"
#include "nblib/window/windowseams.h"

namespace {

// The subsystems this program links.
class TProgramSeams : public TRendererSeams, public TWindowSeams, public TWindowScriptSeams {};

void GameMain(TPlatform* platform, char const*) {
    // The framework singletons in their start-up order; the frame time comes
    // first. The tick updates the transform manager while it has work.
    CreateSingleton<DeltaTime>();
    TransformManager* transforms = CreateSingleton<TransformManager>();
    WindowManager* tick = CreateSingleton<WindowManager>();
    tick->AddToUpdateList(transforms, true);
    platform->AdoptTask(tick);
    platform->SetDisplay(800, 600, false);
    TWindowManager* manager = platform->GetWindowManager();
    if (manager) manager->RunScript(manager->GetTopModalWindow(), "scripts/mainloop.lua");
    for (;;) {
        TEvent event;
        platform->GetEvent(&event);
        if (event.type == TEvent::kQuit || event.type == TEvent::kExit) break;
        if (event.type == TEvent::kKeyDown && event.param == TEvent::kEscape) platform->Exit(0);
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
    int const result = NimbrelExec(argc, argv, &GameMain, false);
    TEngineSeams::Install(nullptr);
    return result;
}
