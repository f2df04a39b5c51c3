// The load check: reads a description table against its schema (the key
// lists of descriptionkeys.h) and reports every problem at once, each naming
// the author's script, the table's path and the key:
//
//   scripts/locations/2.lua: boathouse.items[1] "oar": unknown key "imagemaks" (did you mean "imagemask"?)
//
// It reports unknown keys (with the nearest known key when one is close),
// missing required keys and values of the wrong kind, and walks nested
// tables whose schema the key names. Checks that need more than one table
// (an item's inventory, an event's areas, files on disk) are the loaders'
// own; they report through the same texts (nbDescriptionProblemText).
//
// A window created from a description whose type has a schema is checked
// before it reads its description (nbInstallDescriptionCheck), so a window
// type only registers its keys to have its descriptions checked.
#pragma once

#include <functional>

#include "nblib/base/str.h"

class TLuaTable;
struct lua_State;

struct TDescriptionProblem {
    // The whole report: "script: path: what is wrong".
    str text;
    // A required key is missing or a table is of the wrong kind: the
    // description cannot be used as it stands.
    bool blocking;
};

using TDescriptionReport = std::function<void(TDescriptionProblem const&)>;

// Checks the table against the schema of that name and hands each problem
// to the report; the number of problems. An unknown schema checks nothing.
// The path is the table's own ("boathouse", "playscreen.hintpenalty");
// entries below it are named from there.
int nbCheckDescription(TLuaTable const& table, char const* schemaName, char const* scriptName, char const* path,
                       TDescriptionReport const& report);
// The same for the table at that stack index of the state.
int nbCheckDescriptionAt(lua_State* L, int index, char const* schemaName, char const* scriptName, char const* path,
                         TDescriptionReport const& report);

// A report that writes each problem through LogError, not fatal, with the
// caller's place after it for developers.
TDescriptionReport nbLogDescriptionProblems(char const* file, int line);

// The text of one problem: "script: path: what". When the table is given
// and has a string "name", the name follows the path ("items[1] \"oar\"").
str nbDescriptionProblemText(char const* scriptName, str const& path, TLuaTable const* table, str const& what);
str nbDescriptionProblemTextAt(lua_State* L, int index, char const* scriptName, str const& path, str const& what);

// "parent.key", "parent[3]" or "parent[\"two words\"]"; the key alone
// without a parent.
str nbDescriptionPath(str const& parent, char const* key);
str nbDescriptionPath(str const& parent, int index);

// The known key of the schema (bases included) nearest to the key when it is
// close enough to be a slip of the pen; null otherwise.
char const* nbNearestDescriptionKey(char const* schemaName, char const* key);

// The chunk name of the nearest script on the state's call stack that is
// not the window library's own: the file a description was written in.
str nbCallingScriptName(lua_State* L);

// Makes the window script check every description whose type has a schema
// before its window reads it. Start-up calls it once.
void nbInstallDescriptionCheck();
