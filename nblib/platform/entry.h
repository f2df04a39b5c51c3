// The engine entry: the program's own main calls it with the game's main
// function, and it returns when the program is done.
#pragma once

#include "nblib/platform/platformdata.h"

// Builds the platform, runs the game's main function once (it loops over
// TPlatform::GetEvent by itself) and tears everything down. Returns 0, or 1
// when no display could be reached (the game's main function is not run then)
// or an exception escaped.
int NimbrelExec(int argc, char** argv, TMainFunction main, bool flag);

// The same over a given event source (the program passes none: SDL's queue).
int NimbrelExecWith(int argc, char** argv, TMainFunction main, bool flag,
                    std::unique_ptr<TEventSource> source);

// The command line handed to the game: every argument after the program
// name, each followed by one blank.
str nbJoinArguments(int argc, char** argv);

// The cheat code of one argument: the text 8 characters after the start of
// "--cheat" ("--cheat" and one separator) to the end; false when the argument
// holds no "--cheat". A code that would start past the end is empty.
bool nbCheatCodeOf(char const* argument, str* code);
