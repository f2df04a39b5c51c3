// game: the game's entry and main loop (this file), the window-type table,
// player progress and the program's seams; play/ holds the play screen and
// minigames/ the minigames.
//
// The game's entry: KelvaneInit sets the engine configuration the game needs
// before the engine starts, and Main is the game's main function that the
// engine calls once. Main is start-up, the event loop of single steps and
// shutdown; tests drive the three parts one by one.
#pragma once

#include <functional>

#include "nblib/base/str.h"

class TPlatform;
class TWindow;
struct TEvent;

// The five configuration values, in order: "gamename", "publisher",
// "encryptionkey" (the build's key), "automergemask", "brokenindexedverts".
void KelvaneInit();

// The game's main function: start-up, the loop until quit or exit, shutdown.
void Main(TPlatform* platform, char const* commandLine);

// Follows start-up: called with the name of each step as it ends ("frame
// time", "singletons", "update list", "renderer options", "title", "saved
// settings", "window types", "cursor overlay", "main script", "vsync"), so
// tests can look at the program between steps. Empty in the program.
extern std::function<void(char const* step)> g_startUpTrace;

// Start-up: singletons, renderer options, title, saved settings, window
// types, the cursor overlay, "scripts/mainloop.lua", then "vsync".
void MainStartUp(TPlatform* platform);
// One event: fetched and handled; false when it ended the loop (quit or
// exit, not handed on).
bool MainStep(TPlatform* platform);
// Handles an event already fetched; false for quit and exit. A script
// error that ended the main script's coroutine is made a fatal report.
bool MainHandleEvent(TEvent* event);
// Shutdown: pops every modal above the root screen, runs one idle frame,
// saves the profile, deletes Settings and the framework tick.
void MainShutDown(TPlatform* platform);

// One copy of the game a user folder: an exclusive lock on its ".lock"
// file, held until MainUnlockUserFolder. False, said on the debug output,
// when another copy holds it; the game then ends without touching the
// folder, as two copies would undo each other's saves. True without a user
// folder, or when the lock file cannot be made (nothing to share then).
bool MainLockUserFolder();
void MainUnlockUserFolder();

// The program's exit status for the run Main made: 0, or 1 when it ended
// by a fatal report (a broken location, a script error that ended the main
// flow).
int MainExitStatus();

// Pops the top window by its "%8x" id text until the root is on top; a pop
// that leaves the same window on top ends the walk (reported). The number
// of pops asked for.
int PopModalsAboveRoot(std::function<TWindow*()> const& top, TWindow* root, std::function<void(str)> const& pop);
