/*
 * Ties the store to the platform's start-up and tear-down. Starting reopens the store, registers
 * the cross-promotion window type, then adds at most one metrics handler; the Vantor handler takes
 * precedence over the posting one.
 */
#include "nblib/state/gamestateseams.h"

#include "nblib/platform/platform.h"
#include "nblib/state/gamestate.h"
#include "nblib/state/metricshandler.h"
#include "nblib/state/postmetrics.h"
#include "nblib/state/xsellwindow.h"
#include "nblib/window/windowmanager.h"

void TGameStateSeams::StartGameState(bool vantor, bool postMetrics) {
    // Without this, GetInstance would refuse to make the store again after an earlier Shutdown.
    TGameState::Reopen();
    // The cross-promotion window type goes to the window script attached at
    // start-up.
    TPlatform* platform = TPlatform::GetInstance();
    if (TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr)
        manager->AddWindowType(str("XSellWindow"), TXSellWindow::ClassId());
    // When no platform exists there is no store, so no handler is registered.
    if (!TGameState::GetInstance()) return;
    if (vantor)
        TGameState::RegisterHandler(VantorHandlerFactory());
    else if (postMetrics)
        TGameState::RegisterHandler(PostMetricsHandlerFactory());
}

void TGameStateSeams::StopGameState() {
    TGameState::Shutdown();
}

void TGameStateSeams::PostMetrics() {
    ::PostMetrics();
}
