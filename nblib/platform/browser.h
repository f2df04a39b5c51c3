// Opening a web address in the user's browser.
#pragma once

// True for the addresses the engine hands to the browser: http, https and
// mailto (scheme compared without case), with something after the colon.
bool nbIsBrowsableUrl(char const* url);

// Starts the program (looked up on the PATH) with the address as its one
// argument, never through a shell, and reaps it in the background. Addresses
// that are not browsable are refused. True when the program was started.
bool nbLaunchWith(char const* program, char const* url);

// Opens the address with the desktop's opener (xdg-open).
bool nbOpenBrowser(char const* url);
