// What the load check asks of a minigame's description beyond its keys: that
// the puzzle it describes can be solved. Each rule reads the description as
// its minigame does and reports what would leave the puzzle unsolvable.
#include "game/minigames/minigamechecks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/core/descriptioncheck.h"
#include "framework/adventure/mapscript.h"
#include "framework/core/descriptionkeys.h"
#include "framework/widgets/triangle.h"
#include "nblib/files/file.h"
#include "nblib/lua/lua.h"
#include "nblib/render/animfile.h"
#include "nblib/script/script.h"

namespace {

using Report = TDescriptionRuleReport;

// Messages longer than the 512-byte buffer are cut short by vsnprintf; the attribute lets the
// compiler check each call's arguments against its format.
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
    // A raw get reads the table as written and never runs a metatable. t must be absolute, because
    // pushing the key shifts every relative index.
    lua_pushstring(L, key);
    lua_rawget(L, t);
}

std::string StringField(lua_State* L, int t, char const* key)
{
    Field(L, t, key);
    // A number comes back in its string form (7 gives "7"); any other type, or a missing key,
    // gives an empty string.
    std::string const value =
        lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return value;
}

bool NumberField(lua_State* L, int t, char const* key, double* value)
{
    Field(L, t, key);
    // When the field is not a number, *value is left alone, so the caller's starting value stands
    // as the default (0 for an index, -1 for a start).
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
    // A nonzero result leaves the table on the stack and the caller must pop it; the index stays
    // valid while more is pushed above it.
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
    // The walk stops at the first nil. Entries that are not numbers are skipped but still counted,
    // so {3, "x", 5} gives (3, 1) and (5, 3).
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

// The frames of the animation of that name; -1 when none reads.
int AnimationFrames(std::string const& image)
{
    TAnimationDesc desc;
    // A name that reads no animation file counts the same as an empty name.
    if (image.empty() || !nbReadAnimationFile(str(image.c_str()), &desc))
        return -1;
    return static_cast<int>(desc.mFrames.size());
}

// "key \"name\" is missing (no animation ...)" and what that leaves.
std::string MissingAnimation(char const* key, std::string const& image, char const* leaves)
{
    // The name is given three times: once as the key's value and once for each of the two file
    // forms looked for.
    return Format("%s \"%s\" is missing (no animation \"%s.xml\" or \"%s.anm\"): %s", key, image.c_str(),
                  image.c_str(), image.c_str(), leaves);
}

// The animation at t[key] (path names t) must be there with at least the
// frames given; need says who needs them. Its frame count, or -1 when it
// is not there (reported).
int CheckAnimation(lua_State* L, int t, char const* path, char const* key, int frames, std::string const& need,
                   char const* leaves, Report const& report)
{
    std::string const image = StringField(L, t, key);
    int const have = AnimationFrames(image);
    // With an empty path the key is named alone; path "wires.info" and key "image" give
    // "wires.info.image". Only one report is made, the first that applies.
    std::string const where = *path ? Format("%s.%s", path, key) : key;
    if (image.empty())
        report(Format("%s: no \"%s\": %s", *path ? path : key, key, leaves));
    else if (have < 0)
        report(MissingAnimation(where.c_str(), image, leaves));
    else if (have < frames)
        report(Format("%s \"%s\" has %d frame%s, %s", where.c_str(), image.c_str(), have, have == 1 ? "" : "s",
                      need.c_str()));
    // The count is returned even when too few frames were found, so callers can go on using it.
    return have;
}

// The slots of a piece-and-slot description: each slot's name and the
// pieces right in it ("correctindex" when it lists any, else "index"; -1
// for the slot left empty), with the key they came from.
struct SlotRight {
    std::string name;
    // Either "correctindex" or "index", whichever the list was read from, so reports name the key
    // that is actually in the description.
    char const* key;
    std::vector<std::pair<double, int>> right;
};

// The pieces' "index" values, in list order.
std::vector<int> PieceIndices(lua_State* L, int t)
{
    std::vector<int> pieces;
    int const list = TableField(L, t, "pieces");
    if (!list)
        return pieces;
    // The list ends at its first nil. An entry that is not a table, or has no numeric "index",
    // counts as piece 0 and keeps its place in the list.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, list, i);
        if (lua_type(L, -1) == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        double index = 0;
        if (lua_type(L, -1) == LUA_TTABLE)
            NumberField(L, lua_gettop(L), "index", &index);
        pieces.push_back(static_cast<int>(index));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return pieces;
}

// The slots slot00, slot01 ... up to the first gap.
std::vector<SlotRight> SlotsOf(lua_State* L, int t)
{
    std::vector<SlotRight> out;
    int const slots = TableField(L, t, "slots");
    if (!slots)
        return out;
    // Names run slot00, slot01 and so on; a missing slot03 ends the list at slot02 even when
    // slot04 is there.
    for (int n = 0;; ++n) {
        std::string const name = Format("slot%02d", n);
        int const slot = TableField(L, slots, name.c_str());
        if (!slot)
            break;
        char const* key = "correctindex";
        std::vector<std::pair<double, int>> right;
        if (int const list = TableField(L, slot, key)) {
            right = Numbers(L, list);
            lua_pop(L, 1);
        }
        // "index" is read only when "correctindex" gave no numbers, so a non-empty "correctindex"
        // always wins.
        if (right.empty()) {
            key = "index";
            if (int const list = TableField(L, slot, key)) {
                right = Numbers(L, list);
                lua_pop(L, 1);
            }
        }
        out.push_back({name, key, right});
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

// The piece-and-slot puzzle: every slot must have a right piece among the
// pieces, and the pieces' picture must be there to show them.
void CheckJigsaw(lua_State* L, int t, Report const& report)
{
    std::vector<int> const list = PieceIndices(L, t);
    // The set drops repeated indices, so the frame check and the membership tests below see each
    // piece once.
    std::set<int> const pieces(list.begin(), list.end());
    if (int const info = TableField(L, t, "pieceinfo")) {
        std::string const image = StringField(L, info, "image");
        TAnimationDesc desc;
        if (image.empty())
            report("pieceinfo: no \"image\": the pieces have no picture to show");
        else if (!nbReadAnimationFile(str(image.c_str()), &desc))
            report(MissingAnimation("pieceinfo.image", image, "the pieces cannot be seen"));
        else
            for (int piece : pieces)
                if (piece < 0 || piece >= static_cast<int>(desc.mFrames.size()))
                    report(Format("pieces: index %d has no frame in \"%s\" (frames 0 to %d)", piece, image.c_str(),
                                  static_cast<int>(desc.mFrames.size()) - 1));
        lua_pop(L, 1);
    }
    int const slots = TableField(L, t, "slots");
    // When "slots" is missing, SlotsOf returns nothing, so the zero index in slots is never used
    // to look a slot up.
    for (SlotRight const& slot : SlotsOf(L, t)) {
        if (slot.right.empty())
            report(Format("slots.%s: no \"index\" or \"correctindex\": no piece is ever right in it (-1 for a slot "
                          "left empty)",
                          slot.name.c_str()));
        bool any = false;
        for (auto const& [value, place] : slot.right) {
            int const piece = static_cast<int>(value);
            // -1 marks a slot meant to stay empty; it counts as a right piece without being among
            // the pieces.
            if (piece == -1 || pieces.count(piece))
                any = true;
            else
                report(Format("slots.%s: %s[%d]: piece %d is not among the pieces", slot.name.c_str(), slot.key, place,
                              piece));
        }
        if (!slot.right.empty() && !any)
            report(Format("slots.%s: none of the pieces is right in it: the puzzle cannot be solved", slot.name.c_str()));
        int const entry = TableField(L, slots, slot.name.c_str());
        double start = -1;
        // A start of -1 leaves the slot empty; a missing startindex keeps the default -1 and is
        // never reported.
        if (entry && NumberField(L, entry, "startindex", &start) && static_cast<int>(start) != -1 &&
            !pieces.count(static_cast<int>(start)))
            report(Format("slots.%s: startindex %d is not among the pieces", slot.name.c_str(),
                          static_cast<int>(start)));
        if (entry)
            lua_pop(L, 1);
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
    // The board is four by four: fifteen tiles and one empty cell, 0.
    if (cells.size() != 16)
        report(Format("solution has %d numbers, should be 16 (the board row by row, 0 for the empty cell)",
                      static_cast<int>(cells.size())));
    std::map<int, int> seen;
    for (auto const& [value, place] : cells) {
        int const tile = static_cast<int>(value);
        // The round-trip test catches fractions: 2.5 truncates to tile 2, which differs from 2.5,
        // so it is reported.
        if (tile < 0 || tile > 15 || static_cast<double>(tile) != value) {
            report(Format("solution[%d]: %g is no tile (1 to 15, 0 for the empty cell)", place, value));
            continue;
        }
        // emplace keeps the first place a tile was seen, so a repeat is reported against that
        // earlier entry.
        auto const [at, fresh] = seen.emplace(tile, place);
        if (!fresh)
            report(Format("solution[%d]: %s %d is listed twice (solution[%d] too): the board can never match it",
                          place, tile ? "tile" : "the empty cell", tile, at->second));
    }
    // Absent tiles are looked for only on a board of 16; any other count was already reported
    // above.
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
        // Vials run vial1, vial2 and so on up to the first gap. Only the first character of each
        // vial's index counts, so "ab" pours just "a".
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
        // done holds the letters seen so far in this gem, so a letter listed twice is reported
        // once for each repeat and is checked against the vials only once.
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
    // The name must pass nbIsContainedName and the file must exist before the script is run.
    if (name.empty() || !nbIsContainedName(str(name.c_str())) || !TFile::Exists(str(name.c_str()))) {
        report(Format("locationscript \"%s\" is missing: the circuit has no pieces", name.c_str()));
        return;
    }
    // The script runs in its own fresh state, so what it defines cannot reach the description's
    // state L.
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
        // Button and bulb pairs are counted from 01 up to the first missing button; a button
        // without its matching bulb is reported and ends the count.
        for (int n = 1; buttons && lightbulbs; ++n) {
            int const button = TableField(S, buttons, Format("button%02d", n).c_str());
            if (!button)
                break;
            int const bulb = TableField(S, lightbulbs, Format("lightbulb%02d", n).c_str());
            // The bulb was pushed after the button, so setting the top just below the button pops
            // both.
            lua_settop(S, button - 1);
            if (!bulb) {
                report(Format("locationscript \"%s\": pieces.buttons.button%02d has no lightbulb%02d", name.c_str(),
                              n, n));
                break;
            }
            ++bulbs;
        }
    }
    // The stack is put back to its height from before the globals were read, which also drops the
    // pieces, buttons and lightbulbs tables.
    lua_settop(S, top);
    double toLight = 0;
    // With no pieces table, bulbs stays 0, so any positive numbertolight is reported.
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

// The safe: every wheel can show the symbol the combination asks of it, and
// each symbol has its animation.
void CheckSafe(lua_State* L, int t, Report const& report)
{
    int const section = TableField(L, t, "keysection");
    double symbols = 0;
    if (section)
        NumberField(L, section, "numberofsymbols", &symbols);
    // Values above 256 become 257 and negatives 0, so the cast never overflows and both cases fall
    // outside the 1 to 256 range checked below.
    int const n = symbols < 0 ? 0 : symbols > 256 ? 257 : static_cast<int>(symbols);
    int wheels = 0;
    if (int const combination = TableField(L, t, "combination")) {
        std::vector<std::pair<double, int>> const wanted = Numbers(L, combination);
        wheels = static_cast<int>(wanted.size());
        // While n is 0 nothing can be checked; the bad symbol count itself is reported below, and
        // only when there are wheels.
        for (auto const& [value, place] : wanted)
            if (n > 0 && (value < 0 || value >= n))
                report(Format("combination[%d]: symbol %g is not on the wheels (keysection.numberofsymbols %d: "
                              "symbols 0 to %d): the safe can never open",
                              place, value, n, n - 1));
        lua_pop(L, 1);
    }
    if (!section)
        return;
    if (wheels > 0 && (n < 1 || n > 256))
        report(Format("keysection.numberofsymbols %g: a wheel has 1 to 256 symbols", symbols));
    if (n < 1 || n > 256)
        return;
    if (int const start = TableField(L, t, "startposition")) {
        for (auto const& [value, place] : Numbers(L, start))
            if (value < 0 || value >= n)
                report(Format("startposition[%d]: symbol %g is not on the wheels (keysection.numberofsymbols %d: "
                              "symbols 0 to %d)",
                              place, value, n, n - 1));
        lua_pop(L, 1);
    }
    std::string const pattern = StringField(L, section, "sprite");
    str name;
    // The pattern is tried with 1 first, so one report covers a pattern that cannot be numbered at
    // all, before any per-symbol check.
    if (!nbFormatNumberedName(str(pattern.c_str()), 1, nullptr, &name)) {
        report(Format("keysection.sprite \"%s\": should hold one %%d for the symbol's number, 1 to %d",
                      pattern.c_str(), n));
        return;
    }
    // Symbol files are numbered 1 to n, and are looked for only when the combination has at least
    // one wheel.
    for (int k = 1; k <= n && wheels > 0; ++k)
        if (nbFormatNumberedName(str(pattern.c_str()), k, nullptr, &name) && AnimationFrames(name.c_str()) < 0)
            report(MissingAnimation(Format("keysection.sprite, symbol %d:", k).c_str(), name.c_str(),
                                    "the wheels cannot show it"));
}

// The bomb: the wires' indices are the sockets 0 to count - 1, each once,
// so that every wire has a home; at least two, so that the deal can put
// none at home; and the wires' picture has a frame for each.
void CheckBomb(lua_State* L, int t, Report const& report)
{
    int const wires = TableField(L, t, "wires");
    if (!wires)
        return;
    std::vector<std::pair<int, std::string>> indices;
    // Wires run wire1, wire2 and so on up to the first gap. A wire with no numeric index counts as
    // index 0.
    for (int d = 1;; ++d) {
        std::string const name = Format("wire%d", d);
        int const wire = TableField(L, wires, name.c_str());
        if (!wire)
            break;
        double index = 0;
        NumberField(L, wire, "index", &index);
        indices.emplace_back(static_cast<int>(index), name);
        lua_pop(L, 1);
    }
    int const count = static_cast<int>(indices.size());
    if (count < 2)
        report(Format("wires: %d wire%s: the bomb needs two or more (wire1, wire2, ...), so that none starts in "
                      "its home socket",
                      count, count == 1 ? "" : "s"));
    std::map<int, std::string> seen;
    for (auto const& [index, name] : indices) {
        // Example: three wires with indices 2, 0, 2 give "wires.wire3: index 2 is wires.wire1's
        // too"; an index of 3 would be no socket at all.
        if (index < 0 || index >= count)
            report(Format("wires.%s: index %d is no socket (0 to %d): the wire has no home, the bomb can never be "
                          "defused",
                          name.c_str(), index, count - 1));
        else if (!seen.emplace(index, name).second)
            report(Format("wires.%s: index %d is wires.%s's too: two wires share a home, the bomb can never be "
                          "defused",
                          name.c_str(), index, seen[index].c_str()));
    }
    if (int const info = TableField(L, wires, "info")) {
        // The image needs one frame per wire, since a wire's index picks its frame; the LED needs
        // two frames, off and on.
        CheckAnimation(L, info, "wires.info", "image", count,
                       Format("the %d wires need one each (frames 0 to %d)", count, count - 1),
                       "the wires cannot be seen", report);
        CheckAnimation(L, info, "wires.info", "led", 2, "the lamps need 2 (off, on)", "the lamps cannot be seen",
                       report);
    }
}

// The gears: each slot's right gear may be dropped there ("slotallows",
// "pieceallows"), and the gears' rules about their neighbours let every
// right gear stand at once in some order of drops.
void CheckGears(lua_State* L, int t, Report const& report)
{
    std::vector<SlotRight> const slots = SlotsOf(L, t);
    int const n = static_cast<int>(slots.size());
    int const slotAllows = TableField(L, t, "slotallows");
    int const pieceAllows = TableField(L, t, "pieceallows");
    if (!slotAllows || !pieceAllows)
        return;
    // The one gear right in each slot, or -1 for a slot that is right
    // empty or that the rules leave more than one gear for.
    std::vector<int> gear(static_cast<std::size_t>(n), -1);
    bool single = true;
    for (int s = 0; s < n; ++s) {
        SlotRight const& slot = slots[static_cast<std::size_t>(s)];
        std::vector<int> right;
        for (auto const& [value, place] : slot.right)
            if (static_cast<int>(value) != -1)
                right.push_back(static_cast<int>(value));
        if (right.empty())
            continue;
        std::vector<int> allowed;
        // A slot missing from slotallows lets no gear in, so its right gears are all reported as
        // shut out.
        if (int const list = TableField(L, slotAllows, slot.name.c_str())) {
            for (auto const& [value, place] : Numbers(L, list))
                allowed.push_back(static_cast<int>(value));
            lua_pop(L, 1);
        }
        std::vector<int> candidates;
        for (int piece : right)
            if (std::find(allowed.begin(), allowed.end(), piece) != allowed.end())
                candidates.push_back(piece);
        std::string rightText;
        for (int piece : right)
            rightText += Format("%s%d", rightText.empty() ? "" : ", ", piece);
        if (candidates.empty()) {
            report(Format("slotallows.%s lets in none of the gears right in slots.%s (%s): the puzzle cannot be "
                          "solved",
                          slot.name.c_str(), slot.name.c_str(), rightText.c_str()));
            single = false;
            continue;
        }
        std::vector<int> droppable;
        for (int piece : candidates) {
            int const rules = TableField(L, pieceAllows, Format("piece%02d", piece).c_str());
            // A gear may be dropped into a slot only when its pieceallows table has an entry for
            // that slot.
            int const into = rules ? TableField(L, rules, slot.name.c_str()) : 0;
            if (into)
                droppable.push_back(piece);
            // This pops both the gear's rules and the slot entry pushed above, leaving pieceAllows
            // on top.
            lua_settop(L, pieceAllows);
        }
        if (droppable.empty()) {
            report(Format("pieceallows: no piece%02d.%s: gear %d, right in slots.%s, may never be dropped there",
                          candidates.front(), slot.name.c_str(), candidates.front(), slot.name.c_str()));
            single = false;
            continue;
        }
        if (droppable.size() == 1)
            gear[static_cast<std::size_t>(s)] = droppable.front();
        else
            single = false;
    }
    if (!single)
        return;
    // Whether the rule of gear g dropped into slot s takes the gear right
    // in the middle slot j (the first and last slot are never asked).
    auto takes = [&](int s, int j) {
        int const g = gear[static_cast<std::size_t>(s)];
        int const rules = TableField(L, pieceAllows, Format("piece%02d", g).c_str());
        int const into = rules ? TableField(L, rules, Format("slot%02d", s).c_str()) : 0;
        // The rule is read as pieceallows.pieceG.slotS.slotJ, a list of gears; takes is true when
        // that list holds the gear right in slot j.
        int const list = into ? TableField(L, into, Format("slot%02d", j).c_str()) : 0;
        bool ok = false;
        if (list)
            for (auto const& [value, place] : Numbers(L, list))
                ok = ok || static_cast<int>(value) == gear[static_cast<std::size_t>(j)];
        lua_settop(L, pieceAllows);
        return ok;
    };
    // The last gear dropped must take every other; set it aside and ask the
    // same of the rest. Setting one aside only makes the others' rules
    // easier, so the first gear found each time will do.
    std::vector<int> left;
    for (int s = 0; s < n; ++s)
        if (gear[static_cast<std::size_t>(s)] != -1)
            left.push_back(s);
    while (!left.empty()) {
        // Example with gears in slots 1 and 2 of four: if the rule of the gear in slot 1 takes the
        // one in slot 2, slot 1 is set aside, then slot 2 has no one left to take. If neither rule
        // takes the other, the rule of slot 1 is reported.
        auto const last = std::find_if(left.begin(), left.end(), [&](int s) {
            for (int j : left)
                if (j != s && j >= 1 && j <= n - 2 && !takes(s, j))
                    return false;
            return true;
        });
        if (last != left.end()) {
            left.erase(last);
            continue;
        }
        // No remaining gear's rule takes all the others, so the first remaining slot's first
        // failing rule is reported and the check ends.
        int const s = left.front();
        for (int j : left)
            if (j != s && j >= 1 && j <= n - 2 && !takes(s, j)) {
                report(Format("pieceallows.piece%02d.slot%02d.slot%02d does not list %d, the gear right in slot%02d, "
                              "and no order of drops gets round such rules: the gears can never all be in their "
                              "right slots",
                              gear[static_cast<std::size_t>(s)], s, j, gear[static_cast<std::size_t>(j)], j));
                break;
            }
        break;
    }
}

// Reads the corners "ax" .. "cy" of the table at t.
Triangle TriangleOf(lua_State* L, int t)
{
    // A missing corner reads as 0, and coordinates are cut to whole numbers.
    auto corner = [&](char const* key) {
        double v = 0;
        NumberField(L, t, key, &v);
        return static_cast<int>(v);
    };
    Triangle tri;
    tri.a = TPoint{corner("ax"), corner("ay")};
    tri.b = TPoint{corner("bx"), corner("by")};
    tri.c = TPoint{corner("cx"), corner("cy")};
    return tri;
}

// The tangram: a slot takes one piece, so there are slots enough, and each
// piece fits inside the main triangle at one of the slots that name it.
void CheckTangram(lua_State* L, int t, Report const& report)
{
    std::vector<SlotRight> const slots = SlotsOf(L, t);
    std::vector<int> const pieceIndices = PieceIndices(L, t);
    bool multiple = false;
    if (int const info = TableField(L, t, "slotinfo")) {
        Field(L, info, "allowmultiplepieces");
        // The flag value and the slotinfo table are popped together.
        multiple = lua_toboolean(L, -1);
        lua_pop(L, 2);
    }
    // Unless a slot may hold several pieces, more pieces than slots can never all be placed.
    if (!multiple && pieceIndices.size() > slots.size())
        report(Format("pieces: %d pieces, %d slot%s: every piece must lie in a slot of its own, the puzzle cannot be "
                      "solved",
                      static_cast<int>(pieceIndices.size()), static_cast<int>(slots.size()),
                      slots.size() == 1 ? "" : "s"));
    int const mainTable = TableField(L, t, "maintriangle");
    int const pieces = TableField(L, t, "pieces");
    int const slotTables = TableField(L, t, "slots");
    if (!mainTable || !pieces || !slotTables)
        return;
    Triangle const main = TriangleOf(L, mainTable);
    for (int i = 1; i <= static_cast<int>(pieceIndices.size()); ++i) {
        int const index = pieceIndices[static_cast<std::size_t>(i - 1)];
        lua_rawgeti(L, pieces, i);
        int const piece = lua_gettop(L);
        std::vector<Triangle> triangles;
        if (lua_type(L, piece) == LUA_TTABLE)
            if (int const list = TableField(L, piece, "triangles")) {
                // Triangles are read as triangle00, triangle01 and so on up to the first gap.
                for (int k = 0;; ++k) {
                    int const tri = TableField(L, list, Format("triangle%02d", k).c_str());
                    if (!tri)
                        break;
                    triangles.push_back(TriangleOf(L, tri));
                    lua_pop(L, 1);
                }
            }
        // Popping down to just below the piece also drops the triangles list when one was pushed.
        lua_settop(L, piece - 1);
        // A piece with no triangles, or one that no slot names, is passed over without a report.
        if (triangles.empty())
            continue;
        bool named = false;
        bool fits = false;
        for (SlotRight const& slot : slots) {
            bool names = false;
            for (auto const& [value, place] : slot.right)
                names = names || static_cast<int>(value) == index;
            if (!names)
                continue;
            named = true;
            int const entry = TableField(L, slotTables, slot.name.c_str());
            int const point = entry ? TableField(L, entry, "trianglepoint") : 0;
            double x = 0, y = 0;
            // A slot without a trianglepoint puts the piece's triangles at offset (0, 0).
            if (point) {
                NumberField(L, point, "x", &x);
                NumberField(L, point, "y", &y);
            }
            lua_settop(L, slotTables);
            bool inside = true;
            for (Triangle tri : triangles) {
                tri.Offset(TPoint{static_cast<int>(x), static_cast<int>(y)});
                // Every triangle must lie inside the main triangle at that slot's point; one slot
                // where all fit is enough.
                inside = inside && main.Contains(tri);
            }
            fits = fits || inside;
        }
        if (named && !fits)
            report(Format("pieces[%d]: piece %d lies inside maintriangle at none of the slots that name it (their "
                          "trianglepoint and its triangles): it can never be placed",
                          i, index));
    }
}

// The meditation: the old man asks for each statue once, so he asks for
// 1 to "maximages" of them, and the pictures hold a frame for each.
void CheckMeditate(lua_State* L, int t, Report const& report)
{
    double images = 0, guesses = 0;
    NumberField(L, t, "maximages", &images);
    NumberField(L, t, "numofguesses", &guesses);
    // Clamped to 0 to 4096 so the cast cannot overflow. Example: maximages 5 lets numofguesses be
    // 1 to 5, and the gramps image needs 6 frames.
    int const m = images < 0 ? 0 : images > 4096 ? 4096 : static_cast<int>(images);
    if (m < 1)
        report(Format("maximages %g: no statue to click, only a skip ends the minigame", images));
    else if (guesses < 1 || guesses > m)
        report(Format("numofguesses %g: the old man asks for each of the %d statues (maximages) once, so 1 to %d "
                      "matches can be made",
                      guesses, m, m));
    // With no statue, the frame counts below would mean nothing, so the checks stop here.
    if (m < 1)
        return;
    if (int const buddha = TableField(L, t, "buddha")) {
        CheckAnimation(L, buddha, "buddha", "image", m,
                       Format("the %d statues (maximages) need one each", m), "the statues cannot be seen", report);
        lua_pop(L, 1);
    }
    if (int const gramps = TableField(L, t, "gramps")) {
        CheckAnimation(L, gramps, "gramps", "image", m + 1,
                       Format("the old man needs %d (himself, then the %d statues' images)", m + 1, m),
                       "the old man cannot be seen", report);
        lua_pop(L, 1);
    }
}

// The spyglass: there is a target to find, each can be seen, and each
// found-dialog count comes before the last find.
void CheckSpyglass(lua_State* L, int t, Report const& report)
{
    if (int const viewfinder = TableField(L, t, "viewfinder")) {
        // The viewfinder image needs one frame; the empty need text is never shown, since a
        // missing animation is reported as such.
        CheckAnimation(L, viewfinder, "viewfinder", "image", 1, "", "the spyglass cannot be seen", report);
        lua_pop(L, 1);
    }
    int const sightings = TableField(L, t, "sightings");
    if (!sightings)
        return;
    int targets = 0;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, sightings, i);
        if (lua_type(L, -1) == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        // Every entry before the first nil counts as a target, but only table entries have their
        // image checked.
        ++targets;
        if (lua_type(L, -1) == LUA_TTABLE) {
            std::string const image = StringField(L, lua_gettop(L), "image");
            if (image.empty() || !nbFindImageFile(str(image.c_str())).length())
                report(Format("sightings[%d]: image \"%s\" is missing: the target cannot be seen", i,
                              image.c_str()));
        }
        lua_pop(L, 1);
    }
    if (targets == 0) {
        report("sightings: no target to find: only a skip ends the minigame");
        return;
    }
    if (int const found = TableField(L, t, "dialogsonfound")) {
        // Example with four targets: 4 is reported because the last find starts the finale, and 0
        // because the finds count 1 to 3.
        for (auto const& [value, place] : Numbers(L, found))
            if (value < 1 || value >= targets || value > 255)
                report(Format("dialogsonfound[%d]: %g: %s, this dialog is never shown", place, value,
                              value == targets ? "the last find starts the finale instead"
                                               : Format("the finds count 1 to %d", targets - 1).c_str()));
        lua_pop(L, 1);
    }
}

// The chest: its bottom picture and end animation are there.
void CheckChest(lua_State* L, int t, Report const& report)
{
    int const layers = TableField(L, t, "layers");
    if (!layers)
        return;
    if (int const bottom = TableField(L, layers, "bottom")) {
        std::string const image = StringField(L, bottom, "image");
        // An empty image name is left unreported; only a named image that cannot be found is.
        if (!image.empty() && !nbFindImageFile(str(image.c_str())).length())
            report(Format("layers.bottom.image \"%s\" is missing: the chest's bottom cannot be seen", image.c_str()));
        lua_pop(L, 1);
    }
    if (int const animation = TableField(L, layers, "animation")) {
        std::string const image = StringField(L, animation, "image");
        // The end may be either an animation or a plain image; it is reported only when neither
        // can be found.
        if (!image.empty() && AnimationFrames(image) < 0 && !nbFindImageFile(str(image.c_str())).length())
            report(MissingAnimation("layers.animation.image", image, "the chest's end cannot be seen"));
        lua_pop(L, 1);
    }
}

// The jade coin: the coin can be seen.
void CheckJadeCoin(lua_State* L, int t, Report const& report)
{
    if (int const bitmap = TableField(L, t, "bitmap")) {
        std::string const image = StringField(L, bitmap, "image");
        // Like the chest's end, the coin may be either an animation or a plain image.
        if (image.empty())
            report("bitmap: no \"image\": the coin cannot be seen");
        else if (AnimationFrames(image) < 0 && !nbFindImageFile(str(image.c_str())).length())
            report(MissingAnimation("bitmap.image", image, "the coin cannot be seen"));
        lua_pop(L, 1);
    }
}

}  // namespace

void nbRegisterMinigameChecks()
{
    // Each rule is registered under its minigame's type name and is called with the Lua state, the
    // description table's index and the report to write to.
    nbRegisterDescriptionRule("MinigameJigsaw", &CheckJigsaw);
    nbRegisterDescriptionRule("MinigamePuzzleSlide", &CheckSlide);
    nbRegisterDescriptionRule("MinigameAlchemy", &CheckAlchemy);
    nbRegisterDescriptionRule("MinigameGridCircuit", &CheckCircuit);
    nbRegisterDescriptionRule("MinigameSafe", &CheckSafe);
    nbRegisterDescriptionRule("MinigameBomb", &CheckBomb);
    nbRegisterDescriptionRule("MinigameGears", &CheckGears);
    nbRegisterDescriptionRule("MinigameTangram", &CheckTangram);
    nbRegisterDescriptionRule("MinigameMeditate", &CheckMeditate);
    nbRegisterDescriptionRule("MinigameSpyglass", &CheckSpyglass);
    nbRegisterDescriptionRule("MinigameChest", &CheckChest);
    nbRegisterDescriptionRule("MinigameJadeCoin", &CheckJadeCoin);
}
