/*
 * Checks Lua description tables against registered key schemas and formats each problem as
 * "script: path: what". A Checker walks one table with lua_next and checks the kind of each key.
 * It descends through Walk and Enter into nested tables that a key's shape names. It then runs the
 * registered rules of the schema chain and looks for missing required keys. Report counts every
 * problem and hands its text to the caller's report, while nbDescriptionPath extends the path at
 * each level. Registrars fill a function-static rule map, and nbInstallDescriptionCheck hooks
 * CheckWindowDescription into the window script.
 */
#include "framework/core/descriptioncheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "nblib/files/file.h"
#include "nblib/lua/lua.h"
#include "nblib/render/animfile.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowscript.h"

namespace {

// Built on first use: registrars run during static initialisation.
std::map<std::string, std::vector<TDescriptionRule>>& Rules()
{
    // A function-local static is built on first call, so a registrar running during another file's
    // static initialisation still finds the map.
    static std::map<std::string, std::vector<TDescriptionRule>> rules;
    return rules;
}

// Nested tables deeper than this are not walked (a table that holds itself).
constexpr int kMaxDepth = 12;

bool IsIdentifier(char const* key)
{
    // E.g. "image_mask2" is an identifier, while "2x", "two words" and the empty string are not,
    // so nbDescriptionPath brackets them.
    if (!*key || std::isdigit(static_cast<unsigned char>(*key)))
        return false;
    for (char const* p = key; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_')
            return false;
    return true;
}

// Optimal string alignment distance: a swap of two neighbours counts once,
// the commonest slip in a key.
int Distance(char const* a, char const* b)
{
    std::size_t const n = std::strlen(a), m = std::strlen(b);
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            // Letters compare case-insensitively, so "ImageMask" against "imagemask" costs 0.
            int const cost = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                                     std::tolower(static_cast<unsigned char>(b[j - 1]))
                                 ? 0
                                 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // The swap test is case-sensitive. E.g. "imagemaks" against "imagemask": the final
            // "ks"/"sk" swap takes the distance of the equal prefixes, 0, plus 1, giving 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

// Whether the value at the index is of the kind. A number does for a
// string, as every reader of a string takes one.
bool IsKind(lua_State* L, int index, TKeyKind kind)
{
    int const type = lua_type(L, index);
    switch (kind) {
    case TKeyKind::Number: return type == LUA_TNUMBER;
    case TKeyKind::String: return type == LUA_TSTRING || type == LUA_TNUMBER;
    case TKeyKind::Boolean: return type == LUA_TBOOLEAN;
    case TKeyKind::Table: return type == LUA_TTABLE;
    case TKeyKind::Function: return type == LUA_TFUNCTION;
    case TKeyKind::Any: return true;
    }
    // Reached only for a value outside the enum, which passes.
    return true;
}

char const* TypeWord(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNUMBER: return "number";
    case LUA_TSTRING: return "string";
    case LUA_TBOOLEAN: return "boolean";
    case LUA_TTABLE: return "table";
    case LUA_TFUNCTION: return "function";
    case LUA_TNIL: return "nil";
    // Every other Lua type, threads included, is called userdata.
    default: return "userdata";
    }
}

// Whether the window script's current default style (or a parent of it)
// gives the key: a window reads what its description lacks from there.
bool InDefaultStyle(lua_State* L, char const* key)
{
    lua_pushstring(L, "gCurrentDefaultStyle");
    lua_gettable(L, LUA_GLOBALSINDEX);
    bool found = false;
    // Each pass looks the key up in the current style, then replaces that style on the stack with
    // its "parent". The walk ends at the first non-table, at a hit, or after 256 levels.
    for (int level = 0; level < 256 && !found && lua_type(L, -1) == LUA_TTABLE; ++level) {
        lua_pushstring(L, key);
        lua_gettable(L, -2);
        found = lua_type(L, -1) != LUA_TNIL;
        lua_pop(L, 1);
        lua_pushstring(L, "parent");
        lua_gettable(L, -2);
        lua_remove(L, -2);
    }
    // Pops the last value looked at, leaving the stack as it was found.
    lua_pop(L, 1);
    return found;
}

// The schemas of a schema's base chain, itself first.
std::vector<TDescriptionSchema const*> Chain(TDescriptionSchema const* schema)
{
    std::vector<TDescriptionSchema const*> chain;
    // At most 16 schemas, so a base chain that loops back on itself still ends.
    for (int depth = 0; schema && depth < 16; ++depth) {
        chain.push_back(schema);
        schema = nbFindDescriptionSchema(schema->base);
    }
    return chain;
}

bool IsWindowSchema(TDescriptionSchema const* schema)
{
    for (TDescriptionSchema const* s : Chain(schema))
        if (std::strcmp(s->name, "Window") == 0)
            return true;
    // A window type whose keys come from elsewhere (the animated bitmap's
    // window takes the bitmap's) still holds child windows.
    TDescriptionKey const* children = schema ? nbFindDescriptionKey(*schema, "[]") : nullptr;
    return children && children->kind == TKeyKind::Function;
}

// A shape names a schema, a list of it ("X[]") or a map of it ("X{}").
struct Shape {
    std::string schema;
    enum { One, List, Map } form = One;
};

// E.g. "Item[]" gives schema "Item" as a list and "Item{}" gives a map. A bare "[]" or "{}" is
// only 2 long, so it stays a single schema of that name.
Shape ParseShape(char const* shape)
{
    Shape s;
    s.schema = shape;
    if (s.schema.size() > 2 && s.schema.compare(s.schema.size() - 2, 2, "[]") == 0) {
        s.form = Shape::List;
        s.schema.resize(s.schema.size() - 2);
    } else if (s.schema.size() > 2 && s.schema.compare(s.schema.size() - 2, 2, "{}") == 0) {
        s.form = Shape::Map;
        s.schema.resize(s.schema.size() - 2);
    }
    return s;
}

// Holds one walk's state: the Lua state, script name, report and problem count, shared by the
// recursion through Check, CheckValue, Walk and Enter.
class Checker {
public:
    Checker(lua_State* L, char const* script, TDescriptionReport const& report)
        : m_L(L), m_script(script ? script : ""), m_report(report)
    {
    }

    int Problems() const { return m_problems; }

    // The table at the index against the schema.
    void Check(int index, TDescriptionSchema const* schema, str const& path, int depth)
    {
        lua_State* L = m_L;
        // A depth beyond kMaxDepth, or a stack that can't grow by 8 slots, ends the walk quietly
        // with nothing reported.
        if (!schema || depth > kMaxDepth || !lua_checkstack(L, 8))
            return;
        // A negative index is made absolute, since every push below would shift it.
        int const t = index < 0 ? lua_gettop(L) + index + 1 : index;
        bool const window = IsWindowSchema(schema);
        TDescriptionKey const* entries = nbFindDescriptionKey(*schema, "[]");

        lua_pushnil(L);
        while (lua_next(L, t) != 0) {
            int const value = lua_gettop(L);
            int const keyType = lua_type(L, value - 1);
            if (keyType == LUA_TNUMBER) {
                double const n = lua_tonumber(L, value - 1);
                int const i = static_cast<int>(n);
                // Only integer keys from 1 go to the schema's "[]" entry key. A key such as 2.5 or
                // 0, or any number in a schema without "[]", is reported as unknown.
                if (static_cast<double>(i) == n && i >= 1 && entries)
                    CheckValue(value, *entries, nbDescriptionPath(path, i), t, path, depth, nullptr);
                else
                    Report(t, path, str::getFormatted("unknown entry [%g]", n), false);
            } else if (keyType == LUA_TSTRING) {
                char const* key = lua_tostring(L, value - 1);
                TDescriptionKey const* known = nbFindDescriptionKey(*schema, key);
                // When the schema has a "{}" key, it checks every string key the schema doesn't
                // name.
                if (!known)
                    known = nbFindDescriptionKey(*schema, "{}");
                // A string key that is literally "[]" is not taken as the entry key. Windows
                // accept "typename" and "beginGroup" without listing them.
                if (known && std::strcmp(known->name, "[]") != 0)
                    CheckValue(value, *known, nbDescriptionPath(path, key), t, path, depth, key);
                else if (!(window && (std::strcmp(key, "typename") == 0 || std::strcmp(key, "beginGroup") == 0)))
                    ReportUnknown(t, path, schema, key);
            }
            // Leaves only the key on the stack, as lua_next needs for its next step, and drops
            // whatever CheckValue pushed.
            lua_settop(L, value - 1);
        }

        for (TDescriptionSchema const* s : Chain(schema))
            for (TDescriptionRule rule : nbDescriptionRules(s->name)) {
                // Rules of the schema and of each base run in chain order. The top is restored
                // after each rule, so a rule's leftovers can't shift the table's index.
                int const top = lua_gettop(L);
                rule(L, t, [&](std::string const& what) { Report(t, path, str(what.c_str()), false); });
                lua_settop(L, top);
            }

        for (TDescriptionSchema const* s : Chain(schema))
            for (TDescriptionKey const& key : s->keys) {
                // Patterned names (containing '%') and the "[]"/"{}" entry keys are never reported
                // missing.
                if (!key.required || std::strchr(key.name, '%') || std::strcmp(key.name, "[]") == 0 ||
                    std::strcmp(key.name, "{}") == 0)
                    continue;
                lua_pushstring(L, key.name);
                // lua_rawget ignores metatables, so only keys written in the table itself count;
                // for a window, the default style may still supply the key.
                lua_rawget(L, t);
                bool const missing = lua_type(L, -1) == LUA_TNIL && !(window && InDefaultStyle(L, key.name));
                lua_pop(L, 1);
                if (missing)
                    Report(t, path,
                           str::getFormatted("missing required key \"%s\" (%s: %s)", key.name, nbKeyKindName(key.kind),
                                             key.meaning),
                           true);
            }
    }

private:
    // The value at the index, under the key of the table at owner (whose
    // path is ownerPath); name is the key as written, null for an entry of
    // the array part.
    void CheckValue(int value, TDescriptionKey const& key, str const& path, int owner, str const& ownerPath, int depth,
                    char const* name)
    {
        lua_State* L = m_L;
        // A value of the wrong kind is not walked further, and it blocks only when its key is
        // required.
        if (!IsKind(L, value, key.kind)) {
            // A string key is named as written, and an array entry by its path, e.g. entry
            // boathouse.items[2].
            str const what = name ? str::getFormatted("key \"%s\"", name) : str::getFormatted("entry %s", path.c_str());
            Report(owner, ownerPath,
                   str::getFormatted("%s is a %s, should be a %s (%s)", what.c_str(), TypeWord(L, value),
                                     nbKeyKindName(key.kind), key.meaning),
                   key.required);
            return;
        }
        Walk(value, key, path, depth);
    }

    void Walk(int value, TDescriptionKey const& key, str const& path, int depth)
    {
        lua_State* L = m_L;
        // Only table values whose key has a shape are walked; a shape naming an unknown schema is
        // skipped silently.
        if (!key.shape || lua_type(L, value) != LUA_TTABLE)
            return;
        Shape const shape = ParseShape(key.shape);
        TDescriptionSchema const* schema = nbFindDescriptionSchema(shape.schema.c_str());
        if (!schema)
            return;
        // A single schema is checked against the value itself, while a list or map checks each of
        // its entries against the schema.
        if (shape.form == Shape::One) {
            Enter(value, schema, path, depth);
            return;
        }
        lua_pushnil(L);
        while (lua_next(L, value) != 0) {
            int const entry = lua_gettop(L);
            // Keys other than numbers and strings leave the entry path empty.
            str entryPath;
            if (lua_type(L, entry - 1) == LUA_TNUMBER)
                entryPath = nbDescriptionPath(path, static_cast<int>(lua_tonumber(L, entry - 1)));
            else if (lua_type(L, entry - 1) == LUA_TSTRING)
                entryPath = nbDescriptionPath(path, lua_tostring(L, entry - 1));
            bool const numbered = lua_type(L, entry - 1) == LUA_TNUMBER;
            // A list accepts only number keys, and a map accepts both; either needs every entry to
            // be a table.
            if (shape.form == Shape::List && !numbered)
                Report(value, path,
                       str::getFormatted("unknown key \"%s\" in a list", lua_tostring(L, entry - 1)), false);
            else if (lua_type(L, entry) != LUA_TTABLE)
                Report(value, path,
                       str::getFormatted("entry %s is a %s, should be a table", entryPath.c_str(), TypeWord(L, entry)),
                       false);
            else
                Enter(entry, schema, entryPath, depth);
            lua_settop(L, entry - 1);
        }
    }

    void Enter(int index, TDescriptionSchema const* schema, str const& path, int depth)
    {
        // The depth counts each nested table, so a table that holds itself stops at kMaxDepth.
        Check(index, schema, path, depth + 1);
    }

    void ReportUnknown(int owner, str const& path, TDescriptionSchema const* schema, char const* key)
    {
        char const* nearest = nbNearestDescriptionKey(schema->name, key);
        if (nearest)
            Report(owner, path, str::getFormatted("unknown key \"%s\" (did you mean \"%s\"?)", key, nearest), false);
        else
            Report(owner, path, str::getFormatted("unknown key \"%s\"", key), false);
    }

    void Report(int owner, str const& path, str const& what, bool blocking)
    {
        // Counted even without a report, so the returned total is the same either way.
        ++m_problems;
        if (m_report)
            m_report(TDescriptionProblem{nbDescriptionProblemTextAt(m_L, owner, m_script, path, what), blocking});
    }

    lua_State* m_L;
    char const* m_script;
    TDescriptionReport const& m_report;
    int m_problems = 0;
};

void CheckWindowDescription(TLuaTable const& description, str const& typeName)
{
    if (!nbFindDescriptionSchema(typeName.c_str()))
        return;
    lua_State* L = description.GetState();
    str const script = nbCallingScriptName(L);
    description.Push();
    str path;
    lua_pushstring(L, "name");
    lua_rawget(L, -2);
    // The description's own "name" string, when there is one, becomes its path; otherwise the type
    // name does.
    if (lua_type(L, -1) == LUA_TSTRING)
        path = lua_tostring(L, -1);
    lua_pop(L, 1);
    if (!path.length())
        path = typeName;
    // Pops the table pushed above; nbCheckDescription pushes it again itself.
    lua_pop(L, 1);
    // The window's name stands as its path (the report does not repeat it).
    nbCheckDescription(description, typeName.c_str(), script.c_str(), path.c_str(),
                       nbLogDescriptionProblems(__FILE__, __LINE__));
}

}  // namespace

str nbFindImageFile(str const& name)
{
    if (!name.length())
        return str();
    if (TFile::Exists(name))
        return name;
    // The exact name is tried first, then each extension in this order; the first file that exists
    // wins.
    for (char const* ext : {".png", ".jpg", ".jp2"})
        if (TFile::Exists(name + ext))
            return name + ext;
    return str();
}

bool nbReadAnimationFile(str const& name, TAnimationDesc* desc)
{
    if (!name.length())
        return false;
    // The first of the three paths that exists decides the result. If it contains neither .xml nor
    // .anm, the result is false and the others are not tried.
    for (str const& path : {name, name + ".xml", name + ".anm"}) {
        if (!TFile::Exists(path))
            continue;
        // The extension is searched for anywhere in the path, ignoring case.
        if (path.find(str(".xml"), str::kNoCase) != str::npos)
            return nbReadAnimationXml(path.c_str(), name, desc);
        if (path.find(str(".anm"), str::kNoCase) != str::npos)
            return nbReadAnimationAnm(path.c_str(), desc);
        return false;
    }
    return false;
}

str nbDescriptionPath(str const& parent, char const* key)
{
    if (!parent.length())
        return str(key);
    // E.g. "boathouse" with "items" gives boathouse.items, and with "two words" gives
    // boathouse["two words"].
    if (IsIdentifier(key))
        return parent + "." + key;
    return parent + "[\"" + key + "\"]";
}

str nbDescriptionPath(str const& parent, int index)
{
    // E.g. "boathouse.items" and 1 give boathouse.items[1].
    return parent + str::getFormatted("[%d]", index);
}

str nbDescriptionProblemTextAt(lua_State* L, int index, char const* scriptName, str const& path, str const& what)
{
    str where = path;
    // Index 0 means no table, and a relative index is made absolute before anything is pushed.
    if (L && index != 0 && lua_type(L, index) == LUA_TTABLE) {
        int const t = index < 0 ? lua_gettop(L) + index + 1 : index;
        lua_pushstring(L, "name");
        lua_rawget(L, t);
        // A window's name is its path already.
        if (lua_type(L, -1) == LUA_TSTRING && str(lua_tostring(L, -1)) != path)
            where = where + " \"" + lua_tostring(L, -1) + "\"";
        lua_pop(L, 1);
    }
    // E.g. script "scripts/a.lua", path "boathouse.items[1]" and name "oar" give: scripts/a.lua:
    // boathouse.items[1] "oar": what. With an empty script and path, only the what remains.
    str text = scriptName && *scriptName ? str(scriptName) + ": " : str();
    if (where.length())
        text = text + where + ": ";
    return text + what;
}

str nbDescriptionProblemText(char const* scriptName, str const& path, TLuaTable const* table, str const& what)
{
    // Without a table no name can be added, so only the script, path and what are joined.
    if (!table)
        return nbDescriptionProblemTextAt(nullptr, 0, scriptName, path, what);
    lua_State* L = table->GetState();
    table->Push();
    str const text = nbDescriptionProblemTextAt(L, -1, scriptName, path, what);
    lua_pop(L, 1);
    return text;
}

char const* nbNearestWord(char const* word, std::vector<char const*> const& candidates)
{
    if (!word)
        return nullptr;
    std::size_t const length = std::strlen(word);
    // One slip in a short word, two in a longer one: more is another word.
    int const limit = length < 4 ? 1 : length < 8 ? 2 : 3;
    char const* best = nullptr;
    // Starting just above the limit means only a candidate within it is ever chosen, and ties keep
    // the earlier candidate.
    int bestDistance = limit + 1;
    for (char const* candidate : candidates) {
        if (!candidate)
            continue;
        int d = Distance(word, candidate);
        // A word cut short or run on ("timehilight" for
        // "timehilightfade") is a slip too, however many letters.
        std::size_t const other = std::strlen(candidate);
        std::size_t const shorter = std::min(length, other);
        // The prefix test needs at least 6 shared letters and is case-sensitive. E.g.
        // "timehilight" against "timehilightfade" is 4 apart, beyond the limit of 3 for 11
        // letters. It shares its whole 11-letter start, so it counts as 3.
        if (d > limit && shorter >= 6 && std::strncmp(word, candidate, shorter) == 0)
            d = limit;
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

char const* nbNearestDescriptionKey(char const* schemaName, char const* key)
{
    TDescriptionSchema const* schema = nbFindDescriptionSchema(schemaName);
    if (!schema || !key)
        return nullptr;
    std::vector<char const*> names;
    // Candidates come from the schema and every base, leaving out patterned names and the
    // "[]"/"{}" entry keys.
    for (TDescriptionSchema const* s : Chain(schema))
        for (TDescriptionKey const& candidate : s->keys)
            if (!std::strchr(candidate.name, '%') && std::strcmp(candidate.name, "[]") != 0 &&
                std::strcmp(candidate.name, "{}") != 0)
                names.push_back(candidate.name);
    return nbNearestWord(key, names);
}

int nbCheckDescriptionAt(lua_State* L, int index, char const* schemaName, char const* scriptName, char const* path,
                         TDescriptionReport const& report)
{
    TDescriptionSchema const* schema = nbFindDescriptionSchema(schemaName);
    // A null state, an unknown schema or a non-table value checks nothing and returns 0 without
    // reporting.
    if (!L || !schema || lua_type(L, index) != LUA_TTABLE)
        return 0;
    int const t = index < 0 ? lua_gettop(L) + index + 1 : index;
    int const top = lua_gettop(L);
    Checker checker(L, scriptName, report);
    checker.Check(t, schema, path ? str(path) : str(), 0);
    // Restores the caller's stack, whatever the walk left on it.
    lua_settop(L, top);
    return checker.Problems();
}

int nbCheckDescription(TLuaTable const& table, char const* schemaName, char const* scriptName, char const* path,
                       TDescriptionReport const& report)
{
    lua_State* L = table.GetState();
    table.Push();
    int const problems = nbCheckDescriptionAt(L, -1, schemaName, scriptName, path, report);
    lua_pop(L, 1);
    return problems;
}

TDescriptionReport nbLogDescriptionProblems(char const* file, int line)
{
    str const place(file);
    // The place and line are captured by value in the returned report, and each problem is logged
    // as not fatal.
    return [place, line](TDescriptionProblem const& problem) { LogError(problem.text.c_str(), place, line, false); };
}

str nbCallingScriptName(lua_State* L)
{
    lua_Debug ar;
    // Walks outward from level 0, the innermost running function, and returns the first frame that
    // passes every test.
    for (int level = 0; L && lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "S", &ar) || !ar.source)
            continue;
        char const* source = ar.source;
        // A leading '=' or '@' marks the kind of chunk name and is dropped, so "@scripts/a.lua"
        // becomes scripts/a.lua.
        if (*source == '=' || *source == '@')
            ++source;
        // Frames run from C, and chunks whose names contain "ScreenInit", are passed over.
        if (!*source || std::strstr(source, "ScreenInit") || std::strcmp(source, "[C]") == 0 ||
            (ar.what && std::strcmp(ar.what, "C") == 0))
            continue;
        // A chunk made from a string names itself by its text: only a name
        // of a script file is taken.
        std::size_t const length = std::strlen(source);
        // A name is accepted only when it is 5 to 200 characters long, ends in ".lua" and has no
        // newline.
        if (std::strchr(source, '\n') || length > 200 || length < 5 || std::strcmp(source + length - 4, ".lua") != 0)
            continue;
        return str(source);
    }
    // Empty when no frame qualifies or the state is null.
    return str();
}

void nbInstallDescriptionCheck()
{
    TWindowScript::SetDescriptionCheck(&CheckWindowDescription);
}

void nbRegisterDescriptionRule(char const* schemaName, TDescriptionRule rule)
{
    if (!schemaName || !rule)
        return;
    std::vector<TDescriptionRule>& rules = Rules()[schemaName];
    // The same function registered twice for a schema is kept once.
    if (std::find(rules.begin(), rules.end(), rule) == rules.end())
        rules.push_back(rule);
}

std::vector<TDescriptionRule> nbDescriptionRules(char const* schemaName)
{
    auto const found = schemaName ? Rules().find(schemaName) : Rules().end();
    // Returns a copy of the list, or an empty one for a null or unregistered name.
    return found == Rules().end() ? std::vector<TDescriptionRule>() : found->second;
}

nbDescriptionRuleRegistrar::nbDescriptionRuleRegistrar(char const* schemaName, TDescriptionRule rule)
{
    // A registrar object defined at namespace scope registers its rule during static
    // initialisation.
    nbRegisterDescriptionRule(schemaName, rule);
}
