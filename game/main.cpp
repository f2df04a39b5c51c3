// The program's entry, for now: starts the engine and shows its window
// until the player closes it (or presses Escape). The game's own start-up
// takes this place once it joins the build.
#include "nblib/platform/entry.h"
#include "nblib/platform/platform.h"

namespace {

constexpr unsigned int kFramePeriod = 16;  // ms between frames drawn

void GameMain(TPlatform* platform, char const*)
{
    platform->SetDisplay(800, 600, false);
    unsigned int lastFrame = 0;
    for (;;) {
        TEvent event;
        platform->GetEvent(&event);
        if (event.type == TEvent::kQuit || event.type == TEvent::kExit)
            break;
        if (event.type == TEvent::kKeyDown && event.param == TEvent::kEscape)
            platform->Exit(0);
        if (event.type == TEvent::kIdle && platform->Timer() - lastFrame >= kFramePeriod) {
            lastFrame = platform->Timer();
            TPlatformData* data = platform->GetPlatformData();
            if (data->BeginDraw(false))
                data->EndDraw(true);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return NimbrelExec(argc, argv, &GameMain, false);
}
