// What the load check asks of a minigame's description beyond its keys: that
// the puzzle it describes can be solved. Each rule reads the description as
// its minigame does and reports what would leave the puzzle unsolvable.
#include "game/minigames/minigamechecks.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/core/descriptioncheck.h"
#include "framework/core/descriptionkeys.h"
#include "nblib/files/file.h"
#include "nblib/lua/lua.h"
#include "nblib/render/animfile.h"
#include "nblib/script/script.h"

namespace {

using Report = TDescriptionRuleReport;

std::string Format(char const* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(char const* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Pushes t[key] (raw); t is an absolute index.
void Field(lua_State* L, int t, char const* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, t);
}

std::string StringField(lua_State* L, int t, char const* key)
{
    Field(L, t, key);
    std::string const value =
        lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return value;
}

bool NumberField(lua_State* L, int t, char const* key, double* value)
{
    Field(L, t, key);
    bool const is = lua_type(L, -1) == LUA_TNUMBER;
    if (is)
        *value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return is;
}

// Pushes t[key] when it is a table and gives its index; 0 (nothing pushed)
// otherwise.
int TableField(lua_State* L, int t, char const* key)
{
    Field(L, t, key);
    if (lua_type(L, -1) == LUA_TTABLE)
        return lua_gettop(L);
    lua_pop(L, 1);
    return 0;
}

// The numbers of the list at t, with their 1-based places.
std::vector<std::pair<double, int>> Numbers(lua_State* L, int t)
{
    std::vector<std::pair<double, int>> numbers;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, t, i);
        int const type = lua_type(L, -1);
        if (type == LUA_TNUMBER)
            numbers.emplace_back(lua_tonumber(L, -1), i);
        lua_pop(L, 1);
        if (type == LUA_TNIL)
            return numbers;
    }
}

// The piece-and-slot puzzle: every slot must have a right piece among the
// pieces, and the pieces' picture must be there to show them.
void CheckJigsaw(lua_State* L, int t, Report const& report)
{
    std::set<int> pieces;
    if (int const list = TableField(L, t, "pieces")) {
        for (int i = 1;; ++i) {
            lua_rawgeti(L, list, i);
            if (lua_type(L, -1) == LUA_TNIL) {
                lua_pop(L, 1);
                break;
            }
            double index = 0;
            if (lua_type(L, -1) == LUA_TTABLE)
                NumberField(L, lua_gettop(L), "index", &index);
            pieces.insert(static_cast<int>(index));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    if (int const info = TableField(L, t, "pieceinfo")) {
        std::string const image = StringField(L, info, "image");
        TAnimationDesc desc;
        if (image.empty())
            report("pieceinfo: no \"image\": the pieces have no picture to show");
        else if (!nbReadAnimationFile(str(image.c_str()), &desc))
            report(Format("pieceinfo.image \"%s\" is missing (no animation \"%s.xml\" or \"%s.anm\"): the pieces "
                          "cannot be seen",
                          image.c_str(), image.c_str(), image.c_str()));
        else
            for (int piece : pieces)
                if (piece < 0 || piece >= static_cast<int>(desc.mFrames.size()))
                    report(Format("pieces: index %d has no frame in \"%s\" (frames 0 to %d)", piece, image.c_str(),
                                  static_cast<int>(desc.mFrames.size()) - 1));
        lua_pop(L, 1);
    }
    int const slots = TableField(L, t, "slots");
    if (!slots)
        return;
    for (int n = 0;; ++n) {
        std::string const name = Format("slot%02d", n);
        int const slot = TableField(L, slots, name.c_str());
        if (!slot)
            break;
        // "correctindex" when given, else "index": the pieces right here,
        // -1 for the slot left empty.
        char const* key = "correctindex";
        int list = TableField(L, slot, key);
        if (list && Numbers(L, list).empty()) {
            lua_pop(L, 1);
            list = 0;
        }
        if (!list) {
            key = "index";
            list = TableField(L, slot, key);
        }
        std::vector<std::pair<double, int>> const right = list ? Numbers(L, list) : std::vector<std::pair<double, int>>();
        if (right.empty())
            report(Format("slots.%s: no \"index\" or \"correctindex\": no piece is ever right in it (-1 for a slot "
                          "left empty)",
                          name.c_str()));
        bool any = false;
        for (auto const& [value, place] : right) {
            int const piece = static_cast<int>(value);
            if (piece == -1 || pieces.count(piece))
                any = true;
            else
                report(Format("slots.%s: %s[%d]: piece %d is not among the pieces", name.c_str(), key, place, piece));
        }
        if (!right.empty() && !any)
            report(Format("slots.%s: none of the pieces is right in it: the puzzle cannot be solved", name.c_str()));
        double start = -1;
        if (NumberField(L, slot, "startindex", &start) && static_cast<int>(start) != -1 &&
            !pieces.count(static_cast<int>(start)))
            report(Format("slots.%s: startindex %d is not among the pieces", name.c_str(), static_cast<int>(start)));
        lua_settop(L, slot - 1);
    }
}

// The sliding tiles: the solution holds each of the fifteen tiles once and
// one empty cell.
void CheckSlide(lua_State* L, int t, Report const& report)
{
    int const list = TableField(L, t, "solution");
    if (!list)
        return;
    std::vector<std::pair<double, int>> const cells = Numbers(L, list);
    if (cells.size() != 16)
        report(Format("solution has %d numbers, should be 16 (the board row by row, 0 for the empty cell)",
                      static_cast<int>(cells.size())));
    std::map<int, int> seen;
    for (auto const& [value, place] : cells) {
        int const tile = static_cast<int>(value);
        if (tile < 0 || tile > 15 || static_cast<double>(tile) != value) {
            report(Format("solution[%d]: %g is no tile (1 to 15, 0 for the empty cell)", place, value));
            continue;
        }
        auto const [at, fresh] = seen.emplace(tile, place);
        if (!fresh)
            report(Format("solution[%d]: %s %d is listed twice (solution[%d] too): the board can never match it",
                          place, tile ? "tile" : "the empty cell", tile, at->second));
    }
    for (int tile = 0; tile <= 15 && cells.size() == 16; ++tile)
        if (!seen.count(tile))
            report(Format("solution: %s %d is not in it", tile ? "tile" : "the empty cell", tile));
}

// The alchemy: every letter a gem needs is poured by a vial, and a gem takes
// each letter once.
void CheckAlchemy(lua_State* L, int t, Report const& report)
{
    std::string poured;
    if (int const vials = TableField(L, t, "vials")) {
        for (int n = 1;; ++n) {
            int const vial = TableField(L, vials, Format("vial%d", n).c_str());
            if (!vial)
                break;
            std::string const letter = StringField(L, vial, "index");
            if (!letter.empty())
                poured += letter[0];
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    int const gems = TableField(L, t, "gems");
    if (!gems)
        return;
    for (int n = 1;; ++n) {
        std::string const name = Format("gem%d", n);
        int const gem = TableField(L, gems, name.c_str());
        if (!gem)
            break;
        std::string const needed = StringField(L, gem, "needed");
        std::string done;
        for (char c : needed) {
            if (done.find(c) != std::string::npos) {
                report(Format("gems.%s: needed \"%s\": the letter \"%c\" twice, a gem takes each letter once",
                              name.c_str(), needed.c_str(), c));
                continue;
            }
            done += c;
            if (poured.find(c) == std::string::npos)
                report(Format("gems.%s: needed \"%s\": no vial pours \"%c\" (the vials pour \"%s\")", name.c_str(),
                              needed.c_str(), c, poured.c_str()));
        }
        lua_pop(L, 1);
    }
}

// The water circuit: its script of pieces is there and runs, and it has as
// many bulbs as are to be lit.
void CheckCircuit(lua_State* L, int t, Report const& report)
{
    std::string const name = StringField(L, t, "locationscript");
    if (name.empty() || !nbIsContainedName(str(name.c_str())) || !TFile::Exists(str(name.c_str()))) {
        report(Format("locationscript \"%s\" is missing: the circuit has no pieces", name.c_str()));
        return;
    }
    TScript script(nullptr);
    script.LuaInit();
    if (!script.RunScript(str(name.c_str()))) {
        report(Format("locationscript \"%s\" does not run (the error is above)", name.c_str()));
        return;
    }
    lua_State* S = script.GetState();
    int const top = lua_gettop(S);
    lua_pushstring(S, "pieces");
    lua_gettable(S, LUA_GLOBALSINDEX);
    int bulbs = 0;
    if (lua_type(S, -1) != LUA_TTABLE) {
        report(Format("locationscript \"%s\" defines no global table \"pieces\"", name.c_str()));
    } else {
        int const pieces = lua_gettop(S);
        int const buttons = TableField(S, pieces, "buttons");
        int const lightbulbs = TableField(S, pieces, "lightbulbs");
        for (int n = 1; buttons && lightbulbs; ++n) {
            int const button = TableField(S, buttons, Format("button%02d", n).c_str());
            if (!button)
                break;
            int const bulb = TableField(S, lightbulbs, Format("lightbulb%02d", n).c_str());
            lua_settop(S, button - 1);
            if (!bulb) {
                report(Format("locationscript \"%s\": pieces.buttons.button%02d has no lightbulb%02d", name.c_str(),
                              n, n));
                break;
            }
            ++bulbs;
        }
    }
    lua_settop(S, top);
    double toLight = 0;
    if (NumberField(L, t, "numbertolight", &toLight) && toLight > bulbs)
        report(Format("numbertolight %g: the circuit has %d bulb%s (locationscript \"%s\"), it can never be solved",
                      toLight, bulbs, bulbs == 1 ? "" : "s", name.c_str()));
    if (int const correct = TableField(L, t, "correctbuttons")) {
        for (auto const& [value, place] : Numbers(L, correct))
            if (value < 1 || value > bulbs)
                report(Format("correctbuttons[%d]: button %g is not on the circuit (1 to %d)", place, value, bulbs));
        lua_pop(L, 1);
    }
}

}  // namespace

void nbRegisterMinigameChecks()
{
    nbRegisterDescriptionRule("MinigameJigsaw", &CheckJigsaw);
    nbRegisterDescriptionRule("MinigamePuzzleSlide", &CheckSlide);
    nbRegisterDescriptionRule("MinigameAlchemy", &CheckAlchemy);
    nbRegisterDescriptionRule("MinigameGridCircuit", &CheckCircuit);
}
