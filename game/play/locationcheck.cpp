/*
 * Checks a loaded location description before play, counting every problem in a
 * LocationCheckResult and passing each one to an optional report callback. Run gathers the
 * Location globals into one table and checks its keys. It then collects every declared name into
 * sets: inventories, events, dialogs, animations, minigames, sounds, and each scene's items,
 * areas, layers and particles. Only after that does it check the references, so an entry may name
 * something declared later. Images, masks and particle scripts are checked on disk. Style tables
 * are read in the style's own Lua state.
 */
#include "game/play/locationcheck.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/audio/audiomanager.h"
#include "framework/core/descriptionkeys.h"
#include "nblib/files/file.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/render/animfile.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/script/scriptcode.h"

namespace {

using Names = std::set<std::string>;

// The size of a PNG from its header alone; false for another kind of file.
bool PngSize(str const& file, int* w, int* h)
{
    // Matches ".png" anywhere in the path, ignoring case. Any other file returns false, so callers
    // skip the size comparison rather than report it.
    if (file.find(str(".png"), str::kNoCase) == str::npos)
        return false;
    TFile f;
    unsigned char header[24];
    // In a PNG the IHDR chunk name sits at offset 12, with the width at 16 and the height at 20,
    // so 24 bytes cover all that is read.
    if (!f.Open(file, 0) || f.Read(header, sizeof header) != sizeof header)
        return false;
    static unsigned char const signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(header, signature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    // Reads big-endian. For example, the bytes 00 00 03 20 give 800.
    auto be32 = [](unsigned char const* p) {
        return static_cast<int>((unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3]);
    };
    *w = be32(header + 16);
    *h = be32(header + 20);
    return true;
}

str Folder(str const& name)
{
    // Keeps everything up to and including the last slash or backslash. For example,
    // "assets/fx/a.lua" gives "assets/fx/", and a bare name gives an empty string, so callers can
    // append a file name directly.
    unsigned int end = name.length();
    while (end > 0 && name[end - 1] != '/' && name[end - 1] != '\\')
        --end;
    return name.substr(0, static_cast<int>(end));
}

class LocationChecker {
public:
    LocationChecker(lua_State* L, char const* script, LocationCheckStyle const& style, TDescriptionReport const& report)
        : m_L(L), m_script(script ? script : ""), m_style(style), m_report(report)
    {
    }

    LocationCheckResult Run();

private:
    // Pushes t[key] (raw); t is an absolute index.
    void Field(int t, char const* key)
    {
        lua_pushstring(m_L, key);
        lua_rawget(m_L, t);
    }
    std::string StringField(int t, char const* key)
    {
        Field(t, key);
        // Numbers come back as their text. Every other type gives an empty string, which callers
        // treat as absent.
        std::string value = lua_type(m_L, -1) == LUA_TSTRING || lua_type(m_L, -1) == LUA_TNUMBER
                                ? std::string(lua_tostring(m_L, -1))
                                : std::string();
        lua_pop(m_L, 1);
        return value;
    }
    // Calls f(index of the entry, i) for entries 1, 2, ... of the list at t
    // that are tables.
    template <class F>
    void ForEachTable(int t, F f)
    {
        // Stops at the first nil, so entries after a hole are never visited. Non-table entries are
        // skipped but still advance i, so reported paths keep the Lua index.
        for (int i = 1;; ++i) {
            lua_rawgeti(m_L, t, i);
            int const entry = lua_gettop(m_L);
            if (lua_type(m_L, entry) == LUA_TNIL) {
                lua_pop(m_L, 1);
                return;
            }
            if (lua_type(m_L, entry) == LUA_TTABLE)
                f(entry, i);
            // Drops anything f left on the stack, so each callback starts with the same stack
            // height.
            lua_settop(m_L, entry - 1);
        }
    }
    // The strings of the list under t[key] with their index.
    std::vector<std::pair<std::string, int>> NameList(int t, char const* key)
    {
        // A missing or non-table list gives an empty vector. Entries that are neither strings nor
        // numbers are skipped while their index still counts.
        std::vector<std::pair<std::string, int>> names;
        Field(t, key);
        int const list = lua_gettop(m_L);
        if (lua_type(m_L, list) == LUA_TTABLE)
            for (int i = 1;; ++i) {
                lua_rawgeti(m_L, list, i);
                bool const end = lua_type(m_L, -1) == LUA_TNIL;
                if (!end && (lua_type(m_L, -1) == LUA_TSTRING || lua_type(m_L, -1) == LUA_TNUMBER))
                    names.emplace_back(lua_tostring(m_L, -1), i);
                lua_pop(m_L, 1);
                if (end)
                    break;
            }
        // Removes the list and returns the stack to its height before Field.
        lua_settop(m_L, list - 1);
        return names;
    }

    void Report(int owner, str const& path, str const& what, bool blocking = false)
    {
        // Goes through Count, so the totals, blockingTexts and the caller's report all see the
        // same problem.
        Count(TDescriptionProblem{nbDescriptionProblemTextAt(m_L, owner, m_script, path, what), blocking});
    }
    void Count(TDescriptionProblem const& problem)
    {
        // Every problem counts. Only blocking ones also count toward blocking and keep their text
        // for the loader.
        ++m_result.problems;
        if (problem.blocking) {
            ++m_result.blocking;
            // The loader's last word names the problem again, without the
            // script it already names.
            str const prefix = str(m_script) + ": ";
            str text = problem.text;
            // For example, with the script "loc.lua", the text "loc.lua: scenes[2]: x" is kept as
            // "scenes[2]: x". A text that is exactly the prefix stays whole.
            if (text.length() > prefix.length() && text.substr(0, static_cast<int>(prefix.length())) == prefix)
                text = text.substr(static_cast<int>(prefix.length()));
            m_result.blockingTexts.push_back(text);
        }
        if (m_report)
            m_report(problem);
    }
    TDescriptionReport Counting()
    {
        // Lets nbCheckDescriptionAt feed its schema problems into the same totals. The callback
        // captures this, so it is valid only while the checker lives.
        return [this](TDescriptionProblem const& problem) { Count(problem); };
    }
    // A name that is not where an entry looks for it: reported, and kept
    // for the play screen to say the same when the name is used.
    void ReportUnknownName(int owner, str const& path, str const& what, std::string const& name)
    {
        str const text = nbDescriptionProblemTextAt(m_L, owner, m_script, path, what);
        // Keyed by the name itself, so the play screen can find the text by the name it meets.
        m_result.unknownNames.emplace(name, text);
        Count(TDescriptionProblem{text, false});
    }

    // Names each key of a list of the table at t must be one of.
    void CheckNames(int t, str const& path, char const* key, Names const& known, char const* kind,
                    char const* where)
    {
        // Each string of the list t[key] must be in known. For example, this reports
        // "inventory[2]: inventory \"key\" is not in inventory".
        for (auto const& [name, i] : NameList(t, key))
            if (!known.count(name))
                ReportUnknownName(
                    t, path, str::getFormatted("%s[%d]: %s \"%s\" is not in %s", key, i, kind, name.c_str(), where),
                    name);
    }
    void CheckName(int t, str const& path, char const* key, Names const& known, char const* kind, char const* where)
    {
        std::string const name = StringField(t, key);
        // An empty or missing field passes: the key is treated as not given.
        if (!name.empty() && !known.count(name))
            ReportUnknownName(t, path, str::getFormatted("%s \"%s\" is not in %s", kind, name.c_str(), where), name);
    }

    void CheckSounds(int t, str const& path, char const* key);
    void CheckSound(int owner, str const& path, char const* key, std::string const& name);
    bool CheckAnimationImage(int t, str const& path, str const& mask, TAnimationDesc* out = nullptr);
    void CheckItemOnScreen(int t, str const& path, TAnimationDesc const& desc);
    void CheckMaskOf(int t, str const& path, std::string const& image, TAnimationDesc const& desc, str const& mask);
    void CheckLayerImage(int t, str const& path);
    void CheckParticleScript(int owner, str const& path, char const* key, std::string const& script);
    void CheckStyle(std::vector<std::string> const& scenes);
    void CheckSpeaker(int owner, str const& path, std::string const& speaker);
    void ReportStyle(str const& path, str const& what)
    {
        // Style problems count toward problems but never toward blocking. They are labelled with
        // the style script rather than the location script.
        ++m_result.problems;
        if (m_report)
            m_report(TDescriptionProblem{
                nbDescriptionProblemText(m_style.styleScript.c_str(), path, nullptr, what), false});
    }
    // False for a name the caller reports: the audio manager then leaves
    // it to this report, which says where the name was written.
    bool Listed(std::string const& name)
    {
        AudioManager* audio = AudioManager::m_instance;
        // An empty name, or no audio manager, counts as listed, so those cases are never reported.
        if (!audio || name.empty() || audio->Lists(str(name.c_str())))
            return true;
        // Marks the name before returning false, so the audio manager does not report the same
        // name a second time.
        audio->NoteReported(str(name.c_str()));
        return false;
    }

    lua_State* m_L;
    char const* m_script;
    LocationCheckStyle const& m_style;
    TDescriptionReport const& m_report;
    LocationCheckResult m_result;

    Names m_inventories, m_events, m_dialogs, m_animations, m_minigames, m_scenes;
    // m_sounds holds both the soundeffects names and every scene's sound names, because events may
    // name either.
    Names m_areas, m_items, m_layers, m_particles, m_sounds;
    // How many items of the scenes fill each inventory.
    std::map<std::string, int> m_itemsOf;
};

void LocationChecker::CheckSound(int owner, str const& path, char const* key, std::string const& name)
{
    // Empty names and names the audio manager lists need no message.
    if (Listed(name))
        return;
    Report(owner, path, str::getFormatted("%s: \"%s\": unknown sound name, not in audio/snd.txt", key, name.c_str()));
}

// The "sounds" list of a sound-effect table.
void LocationChecker::CheckSounds(int t, str const& path, char const* key)
{
    for (auto const& [name, i] : NameList(t, key))
        CheckSound(t, path, str::getFormatted("%s[%d]", key, i).c_str(), name);
}

// An animated texture and its mask (image + suffix), the mask's size against
// the first frame's.
bool LocationChecker::CheckAnimationImage(int t, str const& path, str const& mask, TAnimationDesc* out)
{
    // Returns false when there is no image or it cannot be read, so the caller skips the on-screen
    // check. out hands the frames back to that caller.
    std::string const image = StringField(t, "image");
    if (image.empty())
        return false;
    TAnimationDesc local;
    TAnimationDesc& desc = out ? *out : local;
    if (!nbReadAnimationFile(str(image.c_str()), &desc)) {
        Report(t, path,
               str::getFormatted("image \"%s\" is missing (no animation \"%s.anm\" or \"%s.xml\")", image.c_str(),
                                 image.c_str(), image.c_str()));
        return false;
    }
    CheckMaskOf(t, path, image, desc, mask);
    return true;
}

// An item's picture where a click can reach it: some of its first frame on
// the 800x600 screen and above the play screen's bar.
void LocationChecker::CheckItemOnScreen(int t, str const& path, TAnimationDesc const& desc)
{
    // Without a frame there is no size to place.
    if (desc.mFrames.empty())
        return;
    Field(t, "x");
    Field(t, "y");
    // Both values are on the stack: x at -2 and y at -1. An item missing either one is not placed
    // and is not checked.
    bool const placed = lua_type(m_L, -2) == LUA_TNUMBER && lua_type(m_L, -1) == LUA_TNUMBER;
    int const x = placed ? static_cast<int>(lua_tonumber(m_L, -2)) : 0;
    int const y = placed ? static_cast<int>(lua_tonumber(m_L, -1)) : 0;
    lua_pop(m_L, 2);
    if (!placed)
        return;
    TAnimFrame const& frame = desc.mFrames.front();
    // Right and bottom are exclusive edges. For example, x 790, y 300, reg 10 and 20, and size 40
    // by 30 give 780, 280 to 820, 310, which partly lies on screen and passes.
    int const left = x - frame.mRegX, top = y - frame.mRegY;
    int const right = left + frame.mW, bottom = top + frame.mH;
    str const box = str::getFormatted("its picture (%d, %d to %d, %d)", left, top, right, bottom);
    if (right <= 0 || bottom <= 0 || left >= 800 || top >= 600)
        Report(t, path,
               str::getFormatted("x %d, y %d: %s lies off the 800x600 screen: no click can find it", x, y,
                                 box.c_str()));
    else if (m_style.hudTop > 0 && top >= m_style.hudTop)
        Report(t, path,
               str::getFormatted("x %d, y %d: %s lies under the play screen's bar (y %d to 600): no click can find it",
                                 x, y, box.c_str(), m_style.hudTop));
}

void LocationChecker::CheckMaskOf(int t, str const& path, std::string const& image, TAnimationDesc const& desc,
                                  str const& mask)
{
    // The frames' sheet is looked up next to the animation file. An empty result from
    // nbFindImageFile means it was not found.
    str const sheet = Folder(str(image.c_str())) + desc.mImageFile;
    if (desc.mImageFile.length() && !nbFindImageFile(sheet).length())
        Report(t, path,
               str::getFormatted("image \"%s\": its frames' picture \"%s\" is missing", image.c_str(), sheet.c_str()));
    if (!mask.length())
        return;
    // The mask name is the image name plus the style's suffix. For example, "scene/door" with
    // "_mask" gives "scene/door_mask".
    str const maskName = str(image.c_str()) + mask;
    str const maskFile = nbFindImageFile(maskName);
    if (!maskFile.length()) {
        Report(t, path, str::getFormatted("mask \"%s\" is missing (image \"%s\" and the style's \"imagemask\" \"%s\")",
                                          maskName.c_str(), image.c_str(), mask.c_str()));
        return;
    }
    int w = 0, h = 0;
    // Sizes are compared only when there is a first frame and the mask found is a PNG.
    if (!desc.mFrames.empty() && PngSize(maskFile, &w, &h)) {
        TAnimFrame const& frame = desc.mFrames.front();
        if (w != frame.mW || h != frame.mH)
            Report(t, path,
                   str::getFormatted("mask \"%s\" is %dx%d, its frame is %dx%d: they must be the same size",
                                     maskFile.c_str(), w, h, frame.mW, frame.mH));
    }
}

// A layer's image: an animation or a plain picture.
void LocationChecker::CheckLayerImage(int t, str const& path)
{
    std::string const image = StringField(t, "image");
    if (image.empty())
        return;
    TAnimationDesc desc;
    // Either an animation or a plain picture of that name satisfies a layer.
    if (nbReadAnimationFile(str(image.c_str()), &desc) || nbFindImageFile(str(image.c_str())).length())
        return;
    Report(t, path, str::getFormatted("image \"%s\" is missing", image.c_str()));
}

// What is wrong with a particle description (a script file, or script
// text without ".lua"), as the particle system loads it; empty when nothing.
str ParticleScriptProblem(lua_State* L, char const* key, std::string const& script)
{
    // An empty description is no problem.
    if (script.empty())
        return str();
    str const name(script.c_str());
    // Text without ".lua" is treated as the script itself and only compiled, under the chunk name
    // "=particles", not run.
    if (name.find(".lua") == str::npos) {
        str problem;
        if (luaL_loadbuffer(L, script.c_str(), script.size(), "=particles") != 0)
            problem = str::getFormatted("%s: the particle script does not compile: %s", key, lua_tostring(L, -1));
        // Pops whichever value the load left, the compiled chunk or the error message.
        lua_pop(L, 1);
        return problem;
    }
    if (!TFile::Exists(name))
        return str::getFormatted("%s: particle script \"%s\" is missing", key, script.c_str());
    str error;
    // The search path lists the script's own folder first, then assets and assets/fx.
    if (!TScriptCode::Get(name, Folder(name) + "?;assets/?;assets/fx/?", &error))
        return str::getFormatted("%s: particle script \"%s\" does not compile: %s", key, script.c_str(),
                                 error.c_str());
    return str();
}

void LocationChecker::CheckParticleScript(int owner, str const& path, char const* key, std::string const& script)
{
    str const problem = ParticleScriptProblem(m_L, key, script);
    if (problem.length())
        Report(owner, path, problem);
}

LocationCheckResult LocationChecker::Run()
{
    lua_State* L = m_L;
    // Everything Run pushes stays in place so that absolute indices remain valid throughout. The
    // settop at the end returns the stack to this height.
    int const top = lua_gettop(L);

    // The globals the play screen reads, gathered in one table so that the
    // key list checks them as one description.
    TDescriptionSchema const* location = nbFindDescriptionSchema("Location");
    // Copies each global named by the Location schema into one fresh table. A missing global is
    // set as nil and so adds no key.
    lua_newtable(L);
    int const globals = lua_gettop(L);
    if (location)
        for (TDescriptionKey const& key : location->keys) {
            lua_pushstring(L, key.name);
            lua_pushstring(L, key.name);
            lua_gettable(L, LUA_GLOBALSINDEX);
            lua_rawset(L, globals);
        }
    nbCheckDescriptionAt(L, globals, "Location", m_script, "", Counting());

    // A missing or non-table list is replaced by an empty table, so later loops need no type
    // checks. Each table stays pushed until Run ends.
    auto list = [&](char const* key) {
        Field(globals, key);
        if (lua_type(L, -1) != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_newtable(L);
        }
        return lua_gettop(L);
    };
    int const inventory = list("inventory");
    int const events = list("events");
    int const dialogs = list("dialogs");
    int const animations = list("animations");
    int const soundeffects = list("soundeffects");
    int const scenes = list("scenes");

    // Names are gathered before any reference is checked. An entry without a name adds "", which
    // CheckName never looks up because it skips empty names.
    ForEachTable(inventory, [&](int e, int) { m_inventories.insert(StringField(e, "name")); });
    ForEachTable(events, [&](int e, int) { m_events.insert(StringField(e, "name")); });
    ForEachTable(animations, [&](int e, int) { m_animations.insert(StringField(e, "name")); });
    ForEachTable(soundeffects, [&](int e, int) { m_sounds.insert(StringField(e, "name")); });
    for (auto const& [name, i] : NameList(globals, "minigames"))
        m_minigames.insert(name);
    // Dialogs are keyed by name rather than listed, so only their string keys count.
    lua_pushnil(L);
    while (lua_next(L, dialogs) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING)
            m_dialogs.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }

    // The scenes: each a global table, checked against its key list; the
    // names of what they hold gathered for the events.
    struct Scene {
        std::string name;
        int index;
    };
    std::vector<Scene> sceneTables;
    // Each scene's table is left on the stack so that its index stays valid for the second pass
    // below.
    for (auto const& [name, i] : NameList(globals, "scenes")) {
        m_scenes.insert(name);
        lua_pushstring(L, name.c_str());
        lua_gettable(L, LUA_GLOBALSINDEX);
        // A listed scene with no global table is reported and kept out of sceneTables, so none of
        // its entries are checked.
        if (lua_type(L, -1) != LUA_TTABLE) {
            Report(scenes, str::getFormatted("scenes[%d]", i),
                   str::getFormatted("scene \"%s\" has no global table of that name", name.c_str()));
            lua_pop(L, 1);
            continue;
        }
        sceneTables.push_back({name, lua_gettop(L)});
        nbCheckDescriptionAt(L, -1, "GameplayScene", m_script, name.c_str(), Counting());
        int const scene = lua_gettop(L);
        // Collects the names of every scene's items, areas, layers, particles and sounds. Events
        // and animations may name them from any scene.
        for (auto const& list : {std::pair<char const*, Names*>{"items", &m_items},
                                 {"areas", &m_areas},
                                 {"layers", &m_layers},
                                 {"particles", &m_particles},
                                 {"sounds", &m_sounds}}) {
            // Not a structured binding: the lambda below captures it, which
            // the fuzzing compiler refuses.
            Names* const names = list.second;
            Field(scene, list.first);
            if (lua_type(L, -1) == LUA_TTABLE)
                ForEachTable(lua_gettop(L), [&](int e, int) { names->insert(StringField(e, "name")); });
            lua_pop(L, 1);
        }
    }

    // What each scene's entries name.
    for (Scene const& scene : sceneTables) {
        // Runs only after every scene's names are known, so an entry may refer to something from a
        // later scene.
        int const s = scene.index;
        str const path(scene.name.c_str());
        CheckName(s, path, "dialog", m_dialogs, "dialog", "dialogs");
        auto entries = [&](char const* kind, auto check) {
            Field(s, kind);
            if (lua_type(L, -1) == LUA_TTABLE)
                ForEachTable(lua_gettop(L), [&](int e, int i) {
                    // Builds the entry's path from the scene's name, the kind and the Lua index.
                    check(e, nbDescriptionPath(nbDescriptionPath(path, kind), i));
                });
            lua_pop(L, 1);
        };
        entries("items", [&](int e, str const& p) {
            CheckName(e, p, "inventory", m_inventories, "inventory", "inventory");
            // Counts the item under whatever inventory it names, even an unknown or empty one, so
            // partcount can be compared with it later.
            ++m_itemsOf[StringField(e, "inventory")];
            TAnimationDesc desc;
            // The on-screen check needs the frames, so it runs only when the image could be read.
            if (CheckAnimationImage(e, p, m_style.itemMask, &desc))
                CheckItemOnScreen(e, p, desc);
        });
        entries("areas", [&](int e, str const& p) {
            CheckName(e, p, "clickdialog", m_dialogs, "dialog", "dialogs");
            CheckAnimationImage(e, p, m_style.areaMask);
            Field(e, "events");
            int const clicks = lua_gettop(L);
            if (lua_type(L, clicks) == LUA_TTABLE) {
                lua_pushnil(L);
                while (lua_next(L, clicks) != 0) {
                    // An area's click events are keyed by inventory name or "default". Each table
                    // value's eventname must be an event.
                    if (lua_type(L, -2) == LUA_TSTRING) {
                        std::string const key = lua_tostring(L, -2);
                        if (key != "default" && !m_inventories.count(key))
                            Report(e, p, str::getFormatted("events: inventory \"%s\" is not in inventory", key.c_str()));
                        if (lua_type(L, -1) == LUA_TTABLE) {
                            std::string const event = StringField(lua_gettop(L), "eventname");
                            if (!event.empty() && !m_events.count(event))
                                ReportUnknownName(e, p,
                                                  str::getFormatted("events.%s: event \"%s\" is not in events",
                                                                    key.c_str(), event.c_str()),
                                                  event);
                        }
                    }
                    lua_pop(L, 1);
                }
            }
            // Drops the events value and anything left above it.
            lua_settop(L, clicks - 1);
            // An area's sounds hold sound-effect tables, each with its own "sounds" list.
            Field(e, "sounds");
            if (lua_type(L, -1) == LUA_TTABLE) {
                int const effects = lua_gettop(L);
                lua_pushnil(L);
                while (lua_next(L, effects) != 0) {
                    if (lua_type(L, -1) == LUA_TTABLE)
                        CheckSounds(lua_gettop(L), p + ".sounds", "sounds");
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
        });
        entries("layers", [&](int e, str const& p) { CheckLayerImage(e, p); });
        entries("particles", [&](int e, str const& p) {
            CheckParticleScript(e, p, "script", StringField(e, "script"));
        });
        entries("sounds", [&](int e, str const& p) { CheckSounds(e, p, "sounds"); });
    }

    ForEachTable(inventory, [&](int e, int i) {
        str const p = nbDescriptionPath(str("inventory"), i);
        CheckName(e, p, "event", m_events, "event", "events");
        CheckAnimationImage(e, p, m_style.inventoryMask);
        // Each item found fills one part; the inventory is whole when as
        // many are found as it has parts.
        Field(e, "partcount");
        // A missing or non-number partcount counts as 0 and is never reported.
        int const parts = lua_type(L, -1) == LUA_TNUMBER ? static_cast<int>(lua_tonumber(L, -1)) : 0;
        lua_pop(L, 1);
        // operator[] gives 0 for an inventory that no item names. For example, partcount 3 with
        // two items gives "only 2 items of the scenes fill it".
        int const items = m_itemsOf[StringField(e, "name")];
        if (parts > items)
            Report(e, p,
                   str::getFormatted("partcount %d: only %d item%s of the scenes fill%s it, it can never be whole", parts,
                                     items, items == 1 ? "" : "s", items == 1 ? "s" : ""));
    });
    ForEachTable(soundeffects, [&](int e, int i) { CheckSounds(e, nbDescriptionPath(str("soundeffects"), i), "sounds"); });
    lua_pushnil(L);
    // Each dialog's nextdialog must name a dialog, its sound must be listed, and its image must
    // name a speaker.
    while (lua_next(L, dialogs) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TTABLE) {
            int const d = lua_gettop(L);
            str const p = nbDescriptionPath(str("dialogs"), lua_tostring(L, -2));
            CheckName(d, p, "nextdialog", m_dialogs, "dialog", "dialogs");
            CheckSound(d, p, "sound", StringField(d, "sound"));
            CheckSpeaker(d, p, StringField(d, "image"));
        }
        lua_pop(L, 1);
    }

    // Holds pointers into m_scenes, which no longer changes, so they stay valid for the event
    // pass.
    std::vector<char const*> sceneWords;
    for (std::string const& scene : m_scenes)
        sceneWords.push_back(scene.c_str());
    ForEachTable(events, [&](int e, int i) {
        str const p = nbDescriptionPath(str("events"), i);
        // An action that names no scene leaves the location: a slip of the
        // pen would end it unasked.
        std::string const action = StringField(e, "action");
        // An action that is neither a scene nor one of the leaving words is reported. A nearest
        // scene name is suggested when nbNearestWord finds one.
        if (!action.empty() && !m_scenes.count(action) && !nbIsLeavingAction(str(action.c_str()))) {
            char const* nearest = nbNearestWord(action.c_str(), sceneWords);
            str const hint = nearest ? str::getFormatted(" (did you mean \"%s\"?)", nearest) : str();
            Report(e, p,
                   str::getFormatted("action \"%s\" is not a scene, so it leaves the location%s; to leave on purpose "
                                     "write \"leave\"",
                                     action.c_str(), hint.c_str()));
        }
        CheckName(e, p, "dialog", m_dialogs, "dialog", "dialogs");
        CheckName(e, p, "minigame", m_minigames, "minigame", "minigames");
        Field(e, "areas");
        if (lua_type(L, -1) == LUA_TTABLE) {
            int const areas = lua_gettop(L);
            // All four change lists name areas, which may belong to any scene.
            for (char const* change : {"activate", "visible", "complete", "deactivate"})
                for (auto const& [name, j] : NameList(areas, change))
                    if (!m_areas.count(name))
                        ReportUnknownName(e, p,
                                          str::getFormatted("areas.%s[%d]: area \"%s\" is not in any scene", change,
                                                            j, name.c_str()),
                                          name);
        }
        lua_pop(L, 1);
        CheckNames(e, p, "inventory", m_inventories, "inventory", "inventory");
        CheckNames(e, p, "layerstoactivate", m_layers, "layer", "any scene");
        CheckNames(e, p, "layerstodeactivate", m_layers, "layer", "any scene");
        CheckNames(e, p, "particlestoactivate", m_particles, "particle effect", "any scene");
        CheckNames(e, p, "particlestodeactivate", m_particles, "particle effect", "any scene");
        for (char const* key : {"preanimations", "animations", "postanimations"})
            CheckNames(e, p, key, m_animations, "animation", "animations");
        CheckNames(e, p, "activatesounds", m_sounds, "sound", "any scene's sounds or soundeffects");
        CheckNames(e, p, "deactivatesounds", m_sounds, "sound", "any scene's sounds or soundeffects");
    });

    ForEachTable(animations, [&](int e, int i) {
        str const p = nbDescriptionPath(str("animations"), i);
        CheckName(e, p, "layer", m_layers, "layer", "any scene");
        CheckNames(e, p, "nextanimations", m_animations, "animation", "animations");
        CheckNames(e, p, "activatesounds", m_sounds, "sound", "any scene's sounds or soundeffects");
        CheckNames(e, p, "deactivatesounds", m_sounds, "sound", "any scene's sounds or soundeffects");
    });

    // Only the upper bound is checked here.
    if (m_style.location > kLocationCount)
        Report(globals, str(),
               str::getFormatted("location %u: the map has no place for it (its places are locations 1 to %u), so "
                                 "the map's journey ends the game; number the location 1 to %u",
                                 m_style.location, kLocationCount, kLocationCount));
    // An empty active_scene or initial_event means none was given, and it passes.
    CheckName(globals, str(), "active_scene", m_scenes, "active_scene: scene", "scenes");
    CheckName(globals, str(), "initial_event", m_events, "initial_event: event", "events");

    std::vector<std::string> sceneNames;
    // Only scenes that have global tables are passed on, in list order, for the playlist check.
    for (Scene const& scene : sceneTables)
        sceneNames.push_back(scene.name);
    CheckStyle(sceneNames);

    lua_settop(L, top);
    return m_result;
}

// A line's speaker: an entry of the play screen's dialogs (not "info",
// which is the speech panel's own).
void LocationChecker::CheckSpeaker(int owner, str const& path, std::string const& speaker)
{
    // An empty result means the speaker exists.
    str const problem = nbSpeakerProblem(m_style, speaker);
    if (problem.length())
        Report(owner, path, problem);
}

// The style's own sounds and the location's music: tables of the window
// script's state, which may not be the location script's.
void LocationChecker::CheckStyle(std::vector<std::string> const& scenes)
{
    // Style particle scripts are compiled in the location's state m_L, not in the style's.
    for (auto const& [path, script] : m_style.particles) {
        // The key is the path's last step.
        std::string const full = path.c_str();
        // The key is the last dotted step, and the parent path is everything before it. For
        // example, "hud.fx.spark" gives parent "hud.fx" and key "spark", while a path with no dot
        // has an empty parent.
        size_t const dot = full.rfind('.');
        std::string const parent = dot == std::string::npos ? std::string() : full.substr(0, dot);
        std::string const key = dot == std::string::npos ? full : full.substr(dot + 1);
        str const problem = ParticleScriptProblem(m_L, key.c_str(), script.c_str());
        if (problem.length())
            ReportStyle(str(parent.c_str()), problem);
    }
    if (TLuaTable const* audio = m_style.audio) {
        lua_State* S = audio->GetState();
        str const path = nbDescriptionPath(m_style.stylePath, "audio");
        audio->Push();
        int const t = lua_gettop(S);
        lua_pushnil(S);
        // An audio value is either a sound name or a table with a "sounds" list. Other keys and
        // values are ignored.
        while (lua_next(S, t) != 0) {
            if (lua_type(S, -2) == LUA_TSTRING) {
                str const key(lua_tostring(S, -2));
                if (lua_type(S, -1) == LUA_TSTRING) {
                    std::string const name = lua_tostring(S, -1);
                    if (!Listed(name))
                        ReportStyle(path, str::getFormatted("%s: \"%s\": unknown sound name, not in audio/snd.txt",
                                                            key.c_str(), name.c_str()));
                } else if (lua_type(S, -1) == LUA_TTABLE) {
                    int const effect = lua_gettop(S);
                    lua_pushstring(S, "sounds");
                    lua_rawget(S, effect);
                    int const sounds = lua_gettop(S);
                    // Runs only while "sounds" is a table. A non-string entry becomes "", which
                    // Listed accepts without a report.
                    for (int i = 1; lua_type(S, sounds) == LUA_TTABLE; ++i) {
                        lua_rawgeti(S, sounds, i);
                        if (lua_type(S, -1) == LUA_TNIL) {
                            lua_pop(S, 1);
                            break;
                        }
                        std::string const name = lua_type(S, -1) == LUA_TSTRING ? lua_tostring(S, -1) : "";
                        if (!Listed(name))
                            ReportStyle(path,
                                        str::getFormatted("%s.sounds[%d]: \"%s\": unknown sound name, not in audio/snd.txt",
                                                          key.c_str(), i, name.c_str()));
                        lua_pop(S, 1);
                    }
                    // Drops the "sounds" value, leaving the effect for the pop below.
                    lua_settop(S, effect);
                }
            }
            lua_pop(S, 1);
        }
        lua_settop(S, t - 1);
    }
    if (TLuaTable const* playlist = m_style.playlist) {
        lua_State* S = playlist->GetState();
        playlist->Push();
        int const t = lua_gettop(S);
        for (std::string const& scene : scenes) {
            lua_pushstring(S, scene.c_str());
            lua_rawget(S, t);
            int const tracks = lua_gettop(S);
            // Each scene needs a table of tracks under its name. A missing table is reported once,
            // and the loop below then does nothing.
            if (lua_type(S, tracks) != LUA_TTABLE)
                ReportStyle(m_style.playlistPath,
                            str::getFormatted("no music for scene \"%s\" (a list of sound names under its name)",
                                              scene.c_str()));
            for (int i = 1; lua_type(S, tracks) == LUA_TTABLE; ++i) {
                lua_rawgeti(S, tracks, i);
                if (lua_type(S, -1) == LUA_TNIL) {
                    lua_pop(S, 1);
                    break;
                }
                std::string const name = lua_type(S, -1) == LUA_TSTRING ? lua_tostring(S, -1) : "";
                if (!Listed(name))
                    ReportStyle(nbDescriptionPath(m_style.playlistPath, scene.c_str()),
                                str::getFormatted("[%d]: \"%s\": unknown sound name, not in audio/snd.txt", i,
                                                  name.c_str()));
                lua_pop(S, 1);
            }
            // Drops the scene's tracks before the next scene is looked up.
            lua_settop(S, t);
        }
        lua_settop(S, t - 1);
    }
}

}  // namespace

LocationCheckedNames& nbLocationCheckedNames()
{
    // A function-local static, created on first use and shared by every caller for the rest of the
    // program.
    static LocationCheckedNames names;
    return names;
}

bool nbIsLeavingAction(str const& action)
{
    // Exact, case-sensitive matches only.
    for (char const* word : {"leave", "exit", "map"})
        if (action == str(word))
            return true;
    return false;
}

LocationCheckResult nbCheckLocation(TScript& script, char const* scriptName, LocationCheckStyle const& style,
                                    TDescriptionReport const& report)
{
    lua_State* L = script.GetState();
    // Without a state, or without room for 64 more stack slots, no check runs and a default result
    // comes back.
    if (!L || !lua_checkstack(L, 64))
        return {};
    // The checker lives only for this call, which also bounds the callback from Counting.
    LocationChecker checker(L, scriptName, style, report);
    return checker.Run();
}

str nbSpeakerProblem(LocationCheckStyle const& style, std::string const& speaker)
{
    // With no speakers table, every speaker passes.
    TLuaTable const* speakers = style.speakers;
    if (!speakers)
        return str();
    lua_State* S = speakers->GetState();
    speakers->Push();
    int const t = lua_gettop(S);
    std::vector<std::string> names;
    lua_pushnil(S);
    while (lua_next(S, t) != 0) {
        // Speakers are string keys with table values. "info" is excluded, so a line cannot name
        // it.
        if (lua_type(S, -2) == LUA_TSTRING && lua_type(S, -1) == LUA_TTABLE && std::strcmp(lua_tostring(S, -2), "info"))
            names.emplace_back(lua_tostring(S, -2));
        lua_pop(S, 1);
    }
    lua_settop(S, t - 1);
    if (std::find(names.begin(), names.end(), speaker) != names.end())
        return str();
    std::vector<char const*> words;
    for (std::string const& name : names)
        words.push_back(name.c_str());
    // A nearest name is looked for only when one was given.
    char const* nearest = speaker.empty() ? nullptr : nbNearestWord(speaker.c_str(), words);
    str const hint = nearest ? str::getFormatted(" (did you mean \"%s\"?)", nearest) : str();
    // The speakers path is prefixed with the style script when that is known.
    str const where = style.styleScript.length() ? style.styleScript + ": " + style.speakersPath : style.speakersPath;
    if (speaker.empty())
        return str::getFormatted("no \"image\": a line needs its speaker, an entry of %s", where.c_str());
    return str::getFormatted("image \"%s\": no speaker of that name in %s%s", speaker.c_str(), where.c_str(),
                             hint.c_str());
}

int nbCheckDialogSpeakers(TLuaTable const& dialogs, char const* scriptName, LocationCheckStyle const& style,
                          TDescriptionReport const& report)
{
    lua_State* L = dialogs.GetState();
    // Needs fewer slots than a full location check, since it pushes at most a key, a line and its
    // image.
    if (!L || !lua_checkstack(L, 8))
        return 0;
    int problems = 0;
    dialogs.Push();
    int const t = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TTABLE) {
            int const line = lua_gettop(L);
            lua_pushstring(L, "image");
            lua_rawget(L, line);
            // A missing or non-string image counts as empty, and nbSpeakerProblem reports it as a
            // line without a speaker.
            std::string const speaker = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
            lua_pop(L, 1);
            str const problem = nbSpeakerProblem(style, speaker);
            if (problem.length()) {
                ++problems;
                if (report)
                    report(TDescriptionProblem{
                        nbDescriptionProblemText(scriptName, nbDescriptionPath(str("dialogs"), lua_tostring(L, -2)),
                                                 nullptr, problem),
                        false});
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, t - 1);
    // Counts the problems whether or not a report callback was given.
    return problems;
}
