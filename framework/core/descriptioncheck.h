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
#include <string>
#include <vector>

#include "nblib/base/str.h"

class TLuaTable;
struct TAnimationDesc;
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
// The word of the list nearest to the word, by the same measure; null when
// none is close.
char const* nbNearestWord(char const* word, std::vector<char const*> const& candidates);

// The chunk name of the nearest script on the state's call stack that is
// not the window library's own: the file a description was written in.
str nbCallingScriptName(lua_State* L);

// An image name as the texture loader finds it: the name itself, else with
// ".png", ".jpg" or ".jp2" after it; empty when none is there.
str nbFindImageFile(str const& name);
// An animation's description as the animated-texture loader finds it: the
// name itself, else with ".xml" or ".anm" after it; false when none reads.
bool nbReadAnimationFile(str const& name, TAnimationDesc* desc);

// A rule of a schema beyond its keys: what one key of the table means for
// another (a slot naming a piece, a gem needing a letter a vial pours). It
// reads the table at the index of the state and reports each problem
// through the report, as the text after the table's path
// ("slots.slot03: piece 7 is not among the pieces").
using TDescriptionRuleReport = std::function<void(std::string const& what)>;
using TDescriptionRule = void (*)(lua_State* L, int index, TDescriptionRuleReport const& report);

// Adds a rule to the schema of that name (checked after its keys); a schema
// may have several.
void nbRegisterDescriptionRule(char const* schemaName, TDescriptionRule rule);
// The rules of the schema of that name.
std::vector<TDescriptionRule> nbDescriptionRules(char const* schemaName);

struct nbDescriptionRuleRegistrar {
    nbDescriptionRuleRegistrar(char const* schemaName, TDescriptionRule rule);
};

// Makes the window script check every description whose type has a schema
// before its window reads it. Start-up calls it once.
void nbInstallDescriptionCheck();
