// The game's window types: every type name a window description may use,
// with the class that builds it. A class joins the game by filling its own
// row; a row left empty registers nothing, so a script that calls that type
// gets a plain Lua error.
#pragma once

#include <cstddef>
#include <cstdint>

class TWindowManager;

struct WindowTypeRow {
    char const* typeName;
    intptr_t (*classId)(); // null: not built yet
};

// The 33 rows, in registration order.
extern WindowTypeRow const g_windowTypes[];
extern std::size_t const g_windowTypeCount;

// Registers the filled rows of the table with the manager, in table order (a
// later name replaces the engine's own class of that name).
void RegisterWindowTypes(TWindowManager* manager, WindowTypeRow const* rows, std::size_t count);
