#include "nblib/state/gamestateseams.h"

#include "nblib/state/gamestate.h"
#include "nblib/state/metricshandler.h"
#include "nblib/state/postmetrics.h"

void TGameStateSeams::StartGameState(bool vantor, bool postMetrics) {
    TGameState::Reopen();
    if (!TGameState::GetInstance()) return;
    if (vantor)
        TGameState::RegisterHandler(VantorHandlerFactory());
    else if (postMetrics)
        TGameState::RegisterHandler(PostMetricsHandlerFactory());
    // The cross-promotion window type ("XSellWindow") is registered here with
    // the window script once the window joins the build.
}

void TGameStateSeams::StopGameState() {
    TGameState::Shutdown();
}

void TGameStateSeams::PostMetrics() {
    ::PostMetrics();
}
