// The program: the engine configuration the game needs, then the engine
// entry with the game's main function.
#include "game/gamemain.h"
#include "game/programseams.h"
#include "nblib/platform/entry.h"

int main(int argc, char** argv)
{
    GameProgramSeams seams;
    KelvaneInit();
    // 1 when no display could be reached, or when the game ended by a
    // fatal report.
    int const status = NimbrelExec(argc, argv, &Main, false);
    return status != 0 ? status : MainExitStatus();
}
