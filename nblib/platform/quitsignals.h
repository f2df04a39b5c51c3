#pragma once
// The quit signals. SIGTERM and SIGINT first ask the game to quit in order
// (SDL turns them into a quit event). A game that no longer reads its events
// (a script that never returns) would ignore that, so a second SIGTERM or
// SIGINT ends the process at once. The first also asks a script that never
// returns to stop (nbAskRunningScriptToStop), so the quit is read.

// Takes over SIGTERM and SIGINT once SDL has installed its own handlers;
// the first signal still goes to them.
void nbInstallQuitSignals();
// Gives the signals back to the handlers found at install.
void nbRemoveQuitSignals();
