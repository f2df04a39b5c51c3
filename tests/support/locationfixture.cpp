/*
 * Writes a full three-scene test location into an assets directory, and builds the gameplay
 * dialog's Lua description that goes with it. WriteLocation writes the location script, string
 * table, hint particle script, optional minigame scripts, sounds and flat-coloured PNG and .anm
 * images. GameplayDescription returns the style text, which the caller handles itself. Both Lua
 * texts are built from named Sections, so LocationOptions can drop one by name to test a missing
 * key. The kHallItems, kAtticItems and kAreas tables feed the generated Lua, the images and
 * LocationShape::Spots, so the positions and image paths tests look up match what was written.
 */
#include "tests/support/locationfixture.h"

#include <cstdio>
#include <fstream>
#include <utility>

#include "tests/render/imagewriters.h"
#include "tests/support/minigamedouble.h"
#include "tools/anmtool/anmwrite.h"
#include "tools/mksound/mksound.h"

namespace locationtest {

namespace fs = std::filesystem;

namespace {

// Creates any missing parent directories first, so paths such as "loc/items/key1.png" work on an
// empty assets tree; an existing file is overwritten.
void WriteFile(fs::path const& assets, std::string const& name, std::string const& bytes)
{
    fs::path const path = assets / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Appends one pixel as R, G, B, A from a 0xAARRGGBB value; 0x80FFFF80 gives the bytes FF FF 80 80.
void PushPixel(std::vector<unsigned char>& samples, unsigned int c)
{
    samples.insert(samples.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                   static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 24)});
}

std::string Png(TPngSpec const& spec)
{
    TBytes const png = MakePng(spec);
    return std::string(png.begin(), png.end());
}

// Sections of a Lua text, each under the name an option may leave out.
using Sections = std::vector<std::pair<std::string, std::string>>;

// Appends each body followed by the separator, in order, and skips the section whose name equals
// omit; an omit that names no section keeps them all. The separator also follows the last body, a
// trailing comma that Lua table syntax accepts.
std::string Join(Sections const& sections, std::string const& omit, char const* separator)
{
    std::string text;
    for (auto const& [name, body] : sections)
        if (name != omit)
            text += body + separator;
    return text;
}

// part is the piece number written into inventoryparts, and x, y the item's position in its scene.
struct Item {
    char const* name;
    char const* inventory;
    int part;
    int x, y;
};

// The hall's four and the attic's seven items; the cellar has none.
Item const kHallItems[] = {{"key1", "key", 1, 150, 150},
                           {"key2", "key", 2, 300, 150},
                           {"page1", "inventory_grampsjournal", 1, 450, 150},
                           {"page2", "inventory_grampsjournal", 2, 600, 150}};
Item const kAtticItems[] = {{"gem1", "gem", 1, 100, 300}, {"gem2", "gem", 2, 190, 300}, {"gem3", "gem", 3, 280, 300},
                            {"gem4", "gem", 4, 370, 300}, {"gem5", "gem", 5, 460, 300}, {"gem6", "gem", 6, 550, 300},
                            {"gem7", "gem", 7, 640, 300}};

// x, y, w, h are the area's position and size; w and h also size its images, and portal adds
// "isportal = true," to its Lua.
struct Area {
    char const* name;
    char const* scene;
    int x, y, w, h;
    char const* events;  // the "events" table's Lua text
    bool portal;
};

// SceneText places each area in the scene its scene field names, and StringTable gives each one an
// "area_<name>" row that matches the actualname SceneText writes.
Area const kAreas[] = {
    {"halldoor", "hall", 720, 300, 60, 120, "{ default = { eventname = 'tocellar' } }", true},
    {"chest", "hall", 400, 350, 80, 60, "{ key = { eventname = 'chestopened' } }", false},
    {"cellarstairs", "cellar", 80, 300, 60, 120, "{ default = { eventname = 'tohall' } }", true},
    {"well", "cellar", 400, 300, 80, 80, "{}", false},
    {"ladder", "cellar", 720, 300, 60, 120, "{ default = { eventname = 'toattic' } }", true},
    {"attichatch", "attic", 80, 400, 60, 60, "{ default = { eventname = 'tocellar' } }", true},
    {"window", "attic", 720, 150, 60, 80, "{ default = { eventname = 'leave' } }", false},
};

// Each item's image is "loc/items/<name>", the base name WriteLocation later writes an animation
// under, and its depth is the script's local kItems.
std::string ItemsText(Item const* items, size_t count)
{
    std::string text = "  items = {\n";
    for (size_t i = 0; i < count; ++i) {
        Item const& it = items[i];
        char line[320];
        std::snprintf(line, sizeof line,
                      "    { name = '%s', inventory = '%s', inventoryparts = { %d }, depth = kItems,"
                      " image = 'loc/items/%s', x = %d, y = %d },\n",
                      it.name, it.inventory, it.part, it.name, it.x, it.y);
        text += line;
    }
    return text + "  },\n";
}

// Builds one scene's global table: a background layer named "<scene>back" showing loc/<scene>.png,
// the extra layer text as given, the items, and each kAreas entry of this scene. With count 0 the
// items table is written empty and items is never read, as for the cellar.
std::string SceneText(char const* scene, Item const* items, size_t count, char const* extraLayers)
{
    std::string text = std::string(scene) + " = {\n  layers = {\n    { name = '" + scene +
                       "back', depth = kBack, image = 'loc/" + scene + ".png', x = 0, y = 0 },\n" + extraLayers +
                       "  },\n";
    text += ItemsText(items, count);
    text += "  areas = {\n";
    for (Area const& a : kAreas) {
        if (std::string(a.scene) != scene)
            continue;
        char line[400];
        std::snprintf(line, sizeof line,
                      "    { name = '%s', actualname = 'area_%s', depth = kAreas, image = 'loc/areas/%s',"
                      " x = %d, y = %d, %s events = %s },\n",
                      a.name, a.name, a.name, a.x, a.y, a.portal ? "isportal = true," : "",
                      a.events);
        text += line;
    }
    return text + "  },\n}\n";
}

// Each section is one global of the location script. The hall's extra layers, "lamp" and
// "chestlid", are what the events and animations name; "spin" animates "cellarback", the name
// SceneText gives the cellar's background. "broken" activates a layer that no scene defines. The
// key and journal have partcount 2 for their two hall pieces, and the gem has 7 for the attic's
// seven.
std::string LocationScript(LocationOptions const& o)
{
    // Section names are the script's global names, so omitScriptGlobal "events" drops the whole
    // events table; " header", with its leading space, is not matched by a plain global name.
    Sections const sections = {
        {" header", "-- A test location: the hall, the cellar below it and the attic above.\n"
             "local kBack, kAreas, kItems, kFront = 1000, 600, 500, 100\n"},
        {"inventory",
         "inventory = {\n"
         "  { name = 'key', actualname = 'inv_key', event = 'keycomplete', image = 'loc/inv/key', partcount = 2 },\n"
         "  { name = 'inventory_grampsjournal', actualname = 'inv_journal', event = 'journalfound',"
         " image = 'loc/inv/journal', partcount = 2, journalentry = 'entry_journal' },\n"
         "  { name = 'gem', actualname = 'inv_gem', event = 'gemcomplete', image = 'loc/inv/gem', partcount = 7,"
         " goaltext = 'goal_gem' },\n"
         "}"},
        {"scenes", "scenes = { 'hall', 'cellar', 'attic' }"},
        {"hall", SceneText("hall", kHallItems, 4,
                           "    { name = 'lamp', depth = kBack - 1, image = 'loc/lamp.png', x = 0, y = 0 },\n"
                           "    { name = 'chestlid', depth = kFront, image = 'loc/chestlid.png', x = 360, y = 300 },\n")},
        {"cellar", SceneText("cellar", nullptr, 0, "")},
        {"attic", SceneText("attic", kAtticItems, 7,
                            "    { name = 'dust', depth = kFront, image = 'loc/dust.png', x = 0, y = 0 },\n")},
        {"dialogs",
         "dialogs = {\n"
         "  intro = { image = 'keeper', text = 'dlg_intro', sound = 'voice_intro' },\n"
         "  keyfound = { image = 'keeper', text = 'dlg_key', sound = 'voice_key' },\n"
         "  journal = { image = 'keeper', text = 'dlg_journal', sound = 'voice_journal' },\n"
         "}"},
        {"events",
         "events = {\n"
         "  { name = 'start', inventory = { 'key', 'inventory_grampsjournal' },\n"
         "    areas = { activate = { 'halldoor', 'chest', 'cellarstairs', 'well', 'ladder', 'attichatch', 'window' } },\n"
         "    layerstodeactivate = { 'lamp' } },\n"
         "  { name = 'tocellar', action = 'cellar' },\n"
         "  { name = 'tohall', action = 'hall' },\n"
         "  { name = 'toattic', action = 'attic' },\n"
         "  { name = 'keycomplete', dialog = 'keyfound' },\n"
         "  { name = 'chestopened', preanimations = { 'lidshake' }, animations = { 'lidopen' },\n"
         "    areas = { complete = { 'chest' } }, inventory = { 'gem' } },\n"
         "  { name = 'journalfound', dialog = 'journal' },\n"
         "  { name = 'gemcomplete', minigame = 'safe', layerstoactivate = { 'lamp' }, animations = { 'lampglow' } },\n"
         "  { name = 'atticdust', animations = { 'dust' } },\n"
         "  { name = 'leave', action = 'exit' },\n"
         "  { name = 'spinning', animations = { 'spin' } },\n"
         "  { name = 'broken', layerstoactivate = { 'nosuchlayer' } },\n"
         "}"},
        {"animations",
         "animations = {\n"
         "  { name = 'lidshake', layer = 'chestlid', move = { beginx = 360, beginy = 300, endx = 364, endy = 300,"
         " duration = 64 } },\n"
         "  { name = 'lidopen', layer = 'chestlid', callback = true,"
         " fade = { beginopacity = 1, endopacity = 0, duration = 160 } },\n"
         "  { name = 'lampglow', layer = 'lamp', fade = { beginopacity = 0, endopacity = 1, duration = 160 } },\n"
         "  { name = 'dust', layer = 'dust', fade = { beginopacity = 1, endopacity = 0.5, duration = 160 } },\n"
         "  { name = 'spin', layer = 'cellarback', fade = { beginopacity = 1, endopacity = 0.9, duration = 64 } },\n"
         "}"},
        {"minigames", "minigames = { 'safe', 'journal' }"},
        {"soundeffects",
         "soundeffects = {\n"
         "  { name = 'chime', groupid = 1000, sounds = { 'chime' } },\n"
         "  { name = 'bell', sounds = { 'bell' } },\n"
         "}"},
        {"active_scene", "active_scene = '" + o.activeScene + "'"},
        {"initial_event", "initial_event = '" + o.initialEvent + "'"},
    };
    return Join(sections, o.omitScriptGlobal, "\n");
}

// The font value pasted into every style entry that takes one.
char const kFont[] = "{ 'fonts/sans.mvec', 14, { 1, 1, 1, 1 } }";

// The play screen's seven tutorials, each pointing at the hall's middle.
std::string Tutorials()
{
    // Entries get index 0 to 6 in this order; each begins with ", " so the text can follow the
    // info entry inside the tutorials table.
    char const* const names[] = {"tutorial_item",       "tutorial_portal",    "tutorial_inventory",
                                 "tutorial_itemonarea", "tutorial_hintjewel", "tutorial_journal",
                                 "tutorial_hintselect"};
    std::string text;
    for (int i = 0; i < 7; ++i)
        text += std::string(", ") + names[i] + " = { name = '" + names[i] + "', index = " + std::to_string(i) +
                ", arrowx = 400, arrowy = 300, dialogx = 300, dialogy = 200 }";
    return text;
}

// Every string id the location names, with the harness's window title.
std::string StringTable()
{
    // Fixed ids first; the loop below adds one row per area.
    char const* const rows[][2] = {
        {"windowtitle", "Emberwick Test"},   {"dlg_intro", "Welcome to the hall."},
        {"dlg_key", "A key, whole again."},  {"dlg_journal", "Grandfather's journal!"},
        {"inv_key", "Key"},                  {"inv_journal", "Journal"},
        {"inv_gem", "Gem"},                  {"entry_journal", "I found the journal."},
        {"goal_gemsingle", "Find the gem"}, {"goal_gemplural", "Find the gems"},
    };
    std::string xml = "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>";
    for (auto const& row : rows)
        xml += std::string("<Row><Cell><Data ss:Type=\"String\">") + row[0] +
               "</Data></Cell><Cell><Data ss:Type=\"String\">" + row[1] + "</Data></Cell></Row>";
    for (Area const& a : kAreas)
        xml += std::string("<Row><Cell><Data ss:Type=\"String\">area_") + a.name +
               "</Data></Cell><Cell><Data ss:Type=\"String\">" + a.name + "</Data></Cell></Row>";
    return xml + "</Table></Worksheet></Workbook>";
}

}  // namespace

// Out-of-class definition of the constexpr array, which pre-C++17 code needs wherever the array is
// odr-used.
constexpr int LocationShape::kItemCounts[];

// The twelve events of LocationScript's events section, in the same order.
std::vector<std::string> LocationShape::EventNames()
{
    return {"start",        "tocellar",    "tohall", "toattic", "keycomplete", "chestopened", "journalfound",
            "gemcomplete",  "atticdust",   "leave",  "spinning", "broken"};
}

// The five animations of the animations section, in order.
std::vector<std::string> LocationShape::AnimationNames() { return {"lidshake", "lidopen", "lampglow", "dust", "spin"}; }

// Hall items, then attic items, then the areas, 4 + 7 + 7 = 18 spots, each with the position and
// image base name WriteLocation uses.
std::vector<LocationShape::Spot> LocationShape::Spots()
{
    std::vector<Spot> spots;
    for (Item const& it : kHallItems)
        spots.push_back({it.name, it.x, it.y, std::string("loc/items/") + it.name});
    for (Item const& it : kAtticItems)
        spots.push_back({it.name, it.x, it.y, std::string("loc/items/") + it.name});
    for (Area const& a : kAreas)
        spots.push_back({a.name, a.x, a.y, std::string("loc/areas/") + a.name});
    return spots;
}

// Rebuilds the list on each call; an unknown name yields a Spot at (-1, -1) with an empty image
// rather than failing.
LocationShape::Spot LocationShape::Find(char const* name)
{
    for (Spot const& s : Spots())
        if (std::string(s.name) == name)
            return s;
    return {name, -1, -1, std::string()};
}

// A solid w x h RGBA image of one 0xAARRGGBB colour; 800 x 600 pushes 480000 pixels, 1920000
// sample bytes.
void WriteFlatPng(fs::path const& assets, std::string const& name, unsigned int colour, int w, int h)
{
    TPngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.colourType = 6;  // RGBA
    for (int i = 0; i < w * h; ++i)
        PushPixel(spec.samples, colour);
    WriteFile(assets, name, Png(spec));
}

// Writes a horizontal strip "<name>.png" with one w x h frame per colour, the "<name>.anm"
// describing those frames, and with mask an all-white "<name>_mask.png". The .anm names its image
// by base name only: "loc/items/key1" gives "key1.png", and a name with no '/' is kept whole,
// since npos + 1 wraps to 0.
void WriteFlatAnimation(fs::path const& assets, std::string const& name, std::vector<unsigned int> const& colours,
                        int w, int h, bool mask)
{
    TAnimationDesc desc;
    desc.mImageFile = str((name.substr(name.rfind('/') + 1) + ".png").c_str());
    for (size_t i = 0; i < colours.size(); ++i) {
        TAnimFrame frame;
        // Frame i starts at x = i * w; with w 40 and three colours the frames start at 0, 40 and
        // 80, and each frame's registration point is its centre.
        frame.mX = static_cast<int>(i) * w;
        frame.mW = w;
        frame.mH = h;
        frame.mRegX = w / 2;
        frame.mRegY = h / 2;
        desc.mFrames.push_back(frame);
    }
    desc.Measure();
    TPngSpec sheet;
    sheet.width = w * static_cast<int>(colours.size());
    sheet.height = h;
    sheet.colourType = 6;
    // Within each row the colours come in frame order, w pixels each, so the strip lines up with
    // the frame offsets above.
    for (int y = 0; y < h; ++y)
        for (unsigned int c : colours)
            for (int x = 0; x < w; ++x)
                PushPixel(sheet.samples, c);
    WriteFile(assets, name + ".png", Png(sheet));
    std::vector<unsigned char> const anm = nbAnmBytes(desc, 2);
    WriteFile(assets, name + ".anm", std::string(anm.begin(), anm.end()));
    if (mask)
        WriteFlatPng(assets, name + "_mask.png", 0xFFFFFFFFu, w, h);
}

// Built once; each sound's position plus one is its id and its audio file number in WriteLocation.
std::vector<std::string> const& LocationShape::SoundNames()
{
    static std::vector<std::string> const names = {"voice_intro", "voice_key", "voice_journal", "chime", "bell"};
    return names;
}

void WriteLocation(fs::path const& assets, LocationOptions const& o)
{
    // The sound list: a short tone under each name, ids in list order.
    std::vector<unsigned char> ogg;
    std::string error;
    // If the tone cannot be made, no audio files or list are written, but the rest of the location
    // still is.
    if (nbMakeSound("sound rate=22050 channels=1 seconds=0.1\ntone freq=440 amp=0.5\n", &ogg, &error)) {
        std::vector<std::string> const& names = LocationShape::SoundNames();
        // The list is the count, then name,id pairs: "5,voice_intro,1,voice_key,2,..."; each id's
        // .ogg holds the same tone.
        std::string list = std::to_string(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            list += "," + names[i] + "," + std::to_string(i + 1);
            WriteFile(assets, "audio/" + std::to_string(i + 1) + ".ogg", std::string(ogg.begin(), ogg.end()));
        }
        WriteFile(assets, "audio/snd.txt", list);
    }
    // Named by the location number: location 3 writes scripts/locations/3.lua.
    WriteFile(assets, "scripts/locations/" + std::to_string(o.location) + ".lua", LocationScript(o));
    WriteFile(assets, "strings.xml", StringTable());
    // The hint's sparks: born at the hint's point while "gActive" is set.
    WriteFile(assets, "fx/hint.lua",
              "SetNumParticles(40)\npAge = Allocate(1)\npPosition:Init(dLocus + Vec2(fRange(-4, 4), fRange(-4, 4)))\npAge:Anim(pAge + fAge())\n"
              "Anim(fExpire(fLess(800, pAge)))\ngActive = 0\nlocal generator = NewParticleGenerator()\n"
              "function Update(seconds)\n  if gActive ~= 0 then CreateParticles(generator(40, seconds * 1000)) end\n"
              "end\n");
    // The script's minigames section names these two, so without them a minigame event has no
    // script to load.
    if (o.withMinigames) {
        WriteFile(assets, "scripts/minigames/safe.lua", minigametest::MinigameScript("safe"));
        WriteFile(assets, "scripts/minigames/journal.lua", minigametest::MinigameScript("journal", true));
    }

    // Scenes: one colour each, whole pages; layers the size they cover.
    WriteFlatPng(assets, "loc/hall.png", 0xFF402000u, 800, 600);
    WriteFlatPng(assets, "loc/cellar.png", 0xFF102030u, 800, 600);
    WriteFlatPng(assets, "loc/attic.png", 0xFF303010u, 800, 600);
    WriteFlatPng(assets, "loc/lamp.png", 0x80FFFF80u, 800, 600);
    WriteFlatPng(assets, "loc/dust.png", 0x40C0C0C0u, 800, 600);
    WriteFlatPng(assets, "loc/chestlid.png", 0xFF806040u, 80, 20);
    // Items 40 x 40 in a colour of their own; areas their size, two frames
    // more for the active and completed looks; inventories one frame per
    // part and one for the whole.
    unsigned int colour = 0xFF20E020u;
    for (Item const& it : kHallItems)
        WriteFlatAnimation(assets, std::string("loc/items/") + it.name, {colour += 0x00100000u}, 40, 40);
    for (Item const& it : kAtticItems)
        WriteFlatAnimation(assets, std::string("loc/items/") + it.name, {colour += 0x00100000u}, 40, 40);
    // Three frames per area, sized to the area's own rectangle from kAreas.
    for (Area const& a : kAreas)
        WriteFlatAnimation(assets, std::string("loc/areas/") + a.name, {0xFF6060A0u, 0xFF8080C0u, 0xFFA0A0E0u},
                           a.w, a.h);
    WriteFlatAnimation(assets, "loc/inv/key", {0xFF808080u, 0xFFC0C000u, 0xFFE0E000u, 0xFFFFFF00u}, 60, 60);
    WriteFlatAnimation(assets, "loc/inv/journal", {0xFF808080u, 0xFF8000C0u, 0xFFA000E0u, 0xFFC000FFu}, 60, 60);
    std::vector<unsigned int> gem(9, 0xFF00C0C0u);
    gem[0] = 0xFF808080u;
    WriteFlatAnimation(assets, "loc/inv/gem", gem, 60, 60);
    // The display: a dark bar, a clear foreground, a green progress bar,
    // the meter's four frames and the journal button's two.
    WriteFlatPng(assets, "hud/back.png", 0xFF000080u, 800, 110);
    WriteFlatPng(assets, "hud/front.png", 0x00000000u, 800, 110);
    WriteFlatPng(assets, "hud/bar.png", 0xFF00FF00u, 100, 10);
    // The display's animations are written without masks.
    WriteFlatAnimation(assets, "hud/hint", {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}, 20, 60, false);
    WriteFlatAnimation(assets, "hud/journal", {0xFFFF0000u, 0xFFFFFFFFu}, 40, 40, false);
    // The dialogue's bubble and portrait.
    WriteFlatPng(assets, "loc/bubble.png", 0xFFF0F0E0u, 300, 100);
    WriteFlatPng(assets, "loc/keeper.png", 0xFF604020u, 100, 150);
    WriteFlatPng(assets, "loc/arrow.png", 0xFFFFFFFFu, 20, 20);
}

// Builds "MakeDialog{ Gameplay{ ... } }". Each section holds one style key, or several for "
// window" and "keys", and all are joined with ",\n". o.omitStyleKey drops the section it names.
std::string GameplayDescription(LocationOptions const& o)
{
    char playlistEntry[16];
    // Pads to two digits: location 7 gives "location07".
    std::snprintf(playlistEntry, sizeof playlistEntry, "location%02d", o.location);
    std::string const font = kFont;
    // omitStyleKey "location" names no section, so Join drops nothing; the playlist checks that
    // value itself and writes an empty table. A non-empty o.tutorials replaces the tutorials table
    // text; otherwise the info entry is written, followed by the seven entries from Tutorials when
    // withTutorials is set. soundeffectsgroupid comes from the options, while the script's chime
    // effect uses group 1000.
    Sections const style = {
        {" window", "name = 'gameplay', x = 0, y = 0, w = 800, h = 600, fadetime = 0"},
        {"modifiers",
         "modifiers = { scenetransition = 160, distancehinttoinventoryarc = 40, distancehinttoitemarc = 60,"
         " timehinttodestination = 320, timehintshowdestination = 480, timehintminishow = 5000,"
         " timehinttutorialshow = 8000 }"},
        {"cursors", "cursors = {}"},
        {"tooltip", "tooltip = { font = " + font + ", w = 200, h = 40, timefade = 96, backgroundcolor = { 1, 0, 1, 1 },"
                    " alphascrimmax = 1, borderwidth = 4, borderheight = 4 }"},
        {"inventorytooltip", "inventorytooltip = { font = " + font + ", w = 200, h = 40, timeintro = 96 }"},
        {"hinttooltip", "hinttooltip = { font = " + font + ", w = 200, h = 40, timefade = 96 }"},
        {"audio", "audio = { itemclick = { name = 'itemclick', sounds = {} }, hintclick = { name = 'hintclick',"
                  " sounds = {} }, itemmiss = '', itemappear = '', itemhover = '', itemdrop = '', areaclick = '',"
                  " areahilight = '', areacomplete = '', crazyclick = '', journalclick = '' }"},
        {"playlist", std::string("playlist = { ") + (o.omitStyleKey == "location" ? "" : playlistEntry) +
                         (o.omitStyleKey == "location" ? "" : " = { hall = {}, cellar = {}, attic = {} }") + " }"},
        {"playlistinfo", "playlistinfo = {}"},
        {"iteminfo", "iteminfo = { imagemask = '_mask', timefound = 96, timevisible = 96, timetoinventory = 160,"
                     " timefadeaway = 96, distancearc = 40, peakarc = 0.5 }"},
        {"areainfo", "areainfo = { imagemask = '_mask', timehilightfade = 96, timecompletefade = 96 }"},
        {"inventoryinfo", "inventoryinfo = { imagemask = '_mask', timetomove = 96, timevisible = 96,"
                          " timetojournal = 160, scaletojournal = 0.5, timehover = 160, timetohoverposition = 96,"
                          " distancehover = 20 }"},
        {"dialogs", "dialogs = { info = { image = 'loc/bubble.png', bounds = { x = 0, y = 0, w = 300, h = 100 },"
                    " timeslide = 96, distanceslide = 40, timebubblefade = 96, maxbubblefade = 1 },"
                    " keeper = { image = 'loc/keeper.png', font = " + font + ", y = 450, bubblex = 120,"
                    " bubbley = 300 } }"},
        {"layerinfo", "layerinfo = { fadetime = 96 }"},
        {"sceneinfo", "sceneinfo = { showareadelay = 0, showareapredelay = 0 }"},
        {"animatedcursorinfo", "animatedcursorinfo = {}"},
        {"tutorials", !o.tutorials.empty()
                          ? "tutorials = " + o.tutorials
                          : "tutorials = { info = { fadetime = 96, arrowtime = 96, arrowdist = 10, font = " + font +
                          ", bounds = { x = 10, y = 10, w = 180, h = 60 }, arrowimage = 'loc/arrow.png',"
                          " dialog = 'loc/bubble.png' }" + (o.withTutorials ? Tutorials() : std::string()) + " }"},
        {"crazyclick", "crazyclick = { name = 'crazy', image = 'loc/bubble.png' }"},
        {"hintpenalty", "hintpenalty = { timepenalty = 30000, timefloat = 480, font = " + font +
                            ", w = 200, h = 40 }"},
        {"keys", "cursordefault = 'default', cursorpickup = 'pickup', cursorrollover = 'rollover',"
                 " cursorinfo = 'info', cursorhint = 'hint', completionbonus = 60000,"
                 " hinttooltipx = 100, hinttooltipy = 440, timeplaylistdialogfade = 96,"
                 " volumeplaylistdialogfade = 0.5, inventoryhoverpositionx = 400, inventoryhoverpositiony = 250,"
                 " crazyclickduration = 2000, cracyclickamount = 5, crazyclicktime = 1000,"
                 " particlehinttodestination = 'assets/fx/hint.lua', particlehintshowdestination = 'assets/fx/hint.lua',"
                 " particlehintshowdestinationmini = 'assets/fx/hint.lua',"
                 " soundeffectsgroupid = " + std::to_string(o.soundEffectsGroupId)},
        {"hud",
         "GameplayHud{ name = 'hud', x = 0, y = 490, w = 800, h = 110,"
         " background = { image = 'hud/back.png', x = 0, y = 0 },"
         " foreground = { image = 'hud/front.png', x = 0, y = 0 },"
         " progressbar = { image = 'hud/bar.png', x = 650, y = 10 },"
         " inventorybounds = { x = 150, y = 500, w = 450, h = 90 },"
         " inventoryminhorzgap = 10, inventoryvertplacement = 545, inventoryhidedelay = 96,"
         " hint = { timetocharge = 5000, timepulse = 160, timehilight = 96, image = 'hud/hint',"
         " x = 60, y = 545, bounds = { x = 0, y = 0, w = 20, h = 60 }, sourcerect = { x = 0, y = 0, w = 20, h = 60 } },"
         " journal = { image = 'hud/journal', x = 740, y = 545, timehilight = 96, timeopen = 160,"
         " timeclose = 96, scaleopen = 2 } }"},
    };
    // The trailing ",\n" after the last section sits inside the Gameplay table, where Lua accepts
    // it.
    return "MakeDialog{ Gameplay{ " + Join(style, o.omitStyleKey, ",\n") + " } }\n";
}

}  // namespace locationtest
