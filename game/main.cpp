// The program's entry, for now: starts the engine, runs the main script
// "scripts/mainloop.lua" in the window script and hands every event to the
// window manager until the player closes the window (or presses Escape).
// The game's own start-up takes this place once it joins the build.
#include "nblib/platform/entry.h"
#include "nblib/platform/platform.h"
#include "nblib/render/rendererseams.h"
#include "nblib/state/gamestateseams.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptseams.h"
#include "nblib/window/windowseams.h"

namespace {

// The subsystems this program links.
class TProgramSeams : public TRendererSeams, public TWindowSeams, public TWindowScriptSeams, public TGameStateSeams {};

void GameMain(TPlatform* platform, char const*) {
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
}

} // namespace

int main(int argc, char** argv) {
    TProgramSeams seams;
    TEngineSeams::Install(&seams);
    int const result = NimbrelExec(argc, argv, &GameMain, false);
    TEngineSeams::Install(nullptr);
    return result;
}
