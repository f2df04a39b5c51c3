// Stopping a script that never returns. The quit signals ask for it (safe in
// a signal handler); every script state checks now and then while it runs.
// A script still running a while after the request ends with an error, once;
// scripts that return in time are not touched. A withdrawn request (the
// game read its quit event: nothing is stuck) stops nothing.
#pragma once

struct lua_State;

void nbAskRunningScriptToStop();
void nbCancelScriptStop();

// Makes the state check for a stop request (the script states call it).
void nbWatchForScriptStop(lua_State* L);
