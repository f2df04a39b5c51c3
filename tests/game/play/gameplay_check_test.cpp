// The load check of a location and of the play screen's description: each
// mistake an author makes, in the test location, and the report it gives
// (script, table path, key); a clean location reports nothing.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/descriptioncheck.h"
#include "framework/core/descriptionkeys.h"
#include "game/minigames/minigamechecks.h"
#include "nblib/script/script.h"
#include "tests/game/play/gameplay_fixture.h"
#include "tests/support/errorlog.h"

namespace gameplaytest {
namespace {

namespace fs = std::filesystem;

// How often the text occurs in the log.
int Count(std::string const& log, std::string const& text)
{
    // Counts overlapping hits, since each search restarts one past the last hit rather than past
    // its end: Count("aaa", "aa") finds 0 and 1, giving 2. The tests only pass whole report lines,
    // for which overlap cannot occur.
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

// The report lines of the load check (the location's and the style's).
std::vector<std::string> CheckLines(std::string const& log)
{
    // Splits the log at each '\n' and keeps the lines that begin "ERROR:scripts/". Any "   FILE:"
    // suffix that follows the report on the same line stays part of the kept line.
    std::vector<std::string> lines;
    size_t start = 0;
    // A log ending in '\n' sets start to log.size() after its last line, so no empty line is
    // added. The last line needs no newline after it, because end falls back to log.size().
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string const line = log.substr(start, end - start);
        // Only a prefix match counts. An "ERROR:" line about a C++ file, or a report quoted in the
        // middle of a line, is left out.
        if (line.find("ERROR:scripts/") == 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Builds the test location through the fixture and reads the error log while a location or the
// play screen's description loads. Each test starts from a location without the "broken" event.
class GameplayCheckTest : public GameplayTest {
protected:
    GameplayCheckTest() { WriteClean(); }
    // The test location less the event the play screen's tests keep to name
    // a layer that is not there (the check reports it; the play screen
    // skips it).
    void WriteClean()
    {
        Write();
        // Lua's table.remove shifts the later events down while ipairs walks them, which is
        // harmless while only one event is named 'broken'. After the removal, an event inserted at
        // the end by a case is reported as events[12].
        AppendToLocation("for i, e in ipairs(events) do if e.name == 'broken' then table.remove(events, i) end end");
    }
    void AppendToLocation(std::string const& lua)
    {
        // Opening with std::ios::app keeps the location's own script and adds text after it. The
        // newline before and after keeps each appended statement on a line of its own, and an
        // empty string adds only blank lines.
        std::ofstream(root / "assets" / "scripts" / "locations" / "3.lua", std::ios::app) << "\n" << lua << "\n";
    }
    // Builds the play screen from a description in a script file, as a game
    // does; what the error log said meanwhile.
    std::string RunPlayScreenScript(char const* file)
    {
        std::string log;
        harness->Run([&](GameHarness&) {
            // The window type is registered before the script runs, so the description in the
            // script can name GameplayHud.
            Manager()->AddWindowType(str("GameplayHud"), EWGameplayHud::ClassId());
            minigametest::RegisterMinigameDoubles();
            PlayerData::m_instance->m_location = 2;
            PushModal("playtest")->SetWindowSize(800, 600);
            // A script that fails to run fails the test, but whatever the log caught up to that
            // point is still returned.
            log = testsupport::ErrorLogOf([&] { EXPECT_TRUE(Script()->RunScript(str(file))); });
        });
        return log;
    }
    // Opens the play screen; what the error log said meanwhile.
    std::string OpenAndLog(Gameplay** screen = nullptr)
    {
        std::string log;
        harness->Run([&](GameHarness&) {
            log = testsupport::ErrorLogOf([&] {
                // ASSERT_NE returns from this lambda when the open fails. Setting *screen to null
                // first leaves the caller a null pointer in that case, never a stale one, and a
                // screen that opened is handed out only after the assertion passes.
                Gameplay* opened = Open();
                if (screen)
                    *screen = nullptr;
                ASSERT_NE(opened, nullptr);
                if (screen)
                    *screen = opened;
            });
        });
        return log;
    }
};

TEST_F(GameplayCheckTest, TheTestLocationIsClean)
{
    std::string const log = OpenAndLog();
    // The log goes into the failure message, so a report the clean location should not give shows
    // up in full.
    EXPECT_TRUE(CheckLines(log).empty()) << log;
}

TEST_F(GameplayCheckTest, EachMistakeIsReportedWithScriptTablePathAndKey)
{
    // Each case is one mistake in a location that is otherwise clean, plus the report or reports
    // it must give. Entries with five fields leave also null.
    struct Case {
        char const* what;
        // Lua appended to the location script.
        char const* lua;
        // Files changed in the assets folder.
        std::function<void(fs::path const&)> files;
        // The report, exactly as it follows "ERROR:".
        char const* report;
        // The load stops.
        bool blocking;
        // A second report the same mistake brings, or null.
        char const* also = nullptr;
    } const cases[] = {
        {"an item's inventory that does not exist", "hall.items[1].inventory = 'boatkitt'", nullptr,
         "scripts/locations/3.lua: hall.items[1] \"key1\": inventory \"boatkitt\" is not in inventory", false,
         // The inventory it was meant for now lacks an item.
         "scripts/locations/3.lua: inventory[1] \"key\": partcount 2: only 1 item of the scenes fills it, it can "
         "never be whole"},
        {"a misspelt optional key", "hall.areas[2].hasactivframe = true", nullptr,
         "scripts/locations/3.lua: hall.areas[2] \"chest\": unknown key \"hasactivframe\" (did you mean "
         "\"hasactiveframe\"?)",
         false},
        {"an unknown key with nothing near", "hall.items[2].sparkle = 3", nullptr,
         "scripts/locations/3.lua: hall.items[2] \"key2\": unknown key \"sparkle\"", false},
        {"a required key missing", "hall.items[2].inventoryparts = nil", nullptr,
         "scripts/locations/3.lua: hall.items[2] \"key2\": missing required key \"inventoryparts\" (table: the part "
         "numbers of its inventory that it fills, a list of numbers)",
         true},
        {"a value of the wrong kind", "hall.items[1].x = 'left'", nullptr,
         "scripts/locations/3.lua: hall.items[1] \"key1\": key \"x\" is a string, should be a number (its centre in "
         "the scene, pixels from the left)",
         false},
        {"a flag written as a number", "hall.areas[1].isportal = 1", nullptr,
         "scripts/locations/3.lua: hall.areas[1] \"halldoor\": key \"isportal\" is a number, should be a boolean (it "
         "is a portal: its hilight has particles along \"path\")",
         false},
        {"a wrong item image path", "hall.items[1].image = 'loc/item/key1'", nullptr,
         "scripts/locations/3.lua: hall.items[1] \"key1\": image \"loc/item/key1\" is missing (no animation "
         "\"loc/item/key1.anm\" or \"loc/item/key1.xml\")",
         false},
        {"a wrong layer image path", "hall.layers[1].image = 'loc/hal.png'", nullptr,
         "scripts/locations/3.lua: hall.layers[1] \"hallback\": image \"loc/hal.png\" is missing", false},
        {"a missing mask", "", [](fs::path const& assets) { fs::remove(assets / "loc/items/key2_mask.png"); },
         "scripts/locations/3.lua: hall.items[2] \"key2\": mask \"loc/items/key2_mask\" is missing (image "
         "\"loc/items/key2\" and the style's \"imagemask\" \"_mask\")",
         false},
        {"a mask whose size differs from its frame", "",
         [](fs::path const& assets) {
             // A 20 by 40 picture replaces the mask, while the item's frame is 40 by 40, as the
             // report says. The sizes therefore differ only in width.
             locationtest::WriteFlatPng(assets, "loc/items/page1_mask.png", 0xFFFFFFFFu, 20, 40);
         },
         "scripts/locations/3.lua: hall.items[3] \"page1\": mask \"loc/items/page1_mask.png\" is 20x40, its frame is "
         "40x40: they must be the same size",
         false},
        {"an event naming an unknown area", "events[5].areas = { activate = { 'haldoor' } }", nullptr,
         "scripts/locations/3.lua: events[5] \"keycomplete\": areas.activate[1]: area \"haldoor\" is not in any "
         "scene",
         false},
        {"an event naming an unknown inventory", "events[1].inventory[1] = 'kye'", nullptr,
         "scripts/locations/3.lua: events[1] \"start\": inventory[1]: inventory \"kye\" is not in inventory", false},
        {"an event naming an unknown sound", "table.insert(events, { name = 'ring', activatesounds = { 'gong' } })",
         nullptr,
         "scripts/locations/3.lua: events[12] \"ring\": activatesounds[1]: sound \"gong\" is not in any scene's "
         "sounds or soundeffects",
         false},
        {"an area's event that does not exist", "hall.areas[1].events.default.eventname = 'tocelar'", nullptr,
         "scripts/locations/3.lua: hall.areas[1] \"halldoor\": events.default: event \"tocelar\" is not in events",
         false},
        {"a sound name not in the sound list", "soundeffects[1].sounds[1] = 'chiem'", nullptr,
         "scripts/locations/3.lua: soundeffects[1] \"chime\": sounds[1]: \"chiem\": unknown sound name, not in "
         "audio/snd.txt",
         false},
        {"a particle script with a syntax error",
         "hall.particles = { { name = 'sparks', script = 'fx/bad.lua' } }",
         [](fs::path const& assets) { std::ofstream(assets / "fx/bad.lua") << "gActive = \nfunction Update(\n"; },
         "scripts/locations/3.lua: hall.particles[1] \"sparks\": script: particle script \"fx/bad.lua\" does not "
         "compile: ",
         false},
        {"a particle script's wrong path", "hall.particles = { { name = 'sparks', script = 'fx/sparks.lua' } }",
         nullptr,
         "scripts/locations/3.lua: hall.particles[1] \"sparks\": script: particle script \"fx/sparks.lua\" is "
         "missing",
         false},
        {"a first scene that is not a scene", "active_scene = 'garden'", nullptr,
         "scripts/locations/3.lua: active_scene: scene \"garden\" is not in scenes", false},
        // A location that cannot be finished.
        {"more parts than items fill", "inventory[1].partcount = 3", nullptr,
         "scripts/locations/3.lua: inventory[1] \"key\": partcount 3: only 2 items of the scenes fill it, it can "
         "never be whole",
         false},
        {"an item under the bar", "hall.items[1].y = 560", nullptr,
         "scripts/locations/3.lua: hall.items[1] \"key1\": x 150, y 560: its picture (130, 540 to 170, 580) lies "
         "under the play screen's bar (y 490 to 600): no click can find it",
         false},
        {"an item off the screen", "hall.items[2].x = 900", nullptr,
         "scripts/locations/3.lua: hall.items[2] \"key2\": x 900, y 150: its picture (880, 130 to 920, 170) lies off "
         "the 800x600 screen: no click can find it",
         false},
        {"a misspelt scene in an action", "events[2].action = 'celar'", nullptr,
         "scripts/locations/3.lua: events[2] \"tocellar\": action \"celar\" is not a scene, so it leaves the "
         "location (did you mean \"cellar\"?); to leave on purpose write \"leave\"",
         false},
        {"a line whose speaker the play screen lacks", "dialogs.intro.image = 'keper'", nullptr,
         "scripts/locations/3.lua: dialogs.intro: image \"keper\": no speaker of that name in "
         "gameplay.dialogs (did you mean \"keeper\"?)",
         false},
        {"a minigame's line whose speaker the play screen lacks", "",
         [](fs::path const& assets) {
             // The journal's script after it adds no lines: the table is
             // checked once.
             std::ofstream(assets / "scripts/minigames/safe.lua", std::ios::app)
                 << "dialogs = { safe_intro = { image = 'keper', text = 'dlg' }, safe_end = { image = 'keeper' } }\n";
         },
         "scripts/minigames/safe.lua: dialogs.safe_intro: image \"keper\": no speaker of that name in "
         "gameplay.dialogs (did you mean \"keeper\"?)",
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // WriteClean runs again for every case, so the Lua and files one case changed are not left
        // for the next. This relies on Write laying the location out afresh, the removed mask
        // included.
        WriteClean();
        AppendToLocation(c.lua);
        if (c.files)
            c.files(root / "assets");
        Gameplay* screen = nullptr;
        // Each case opens its own play screen, so the log holds only what this case's load said.
        std::string const log = OpenAndLog(&screen);
        std::vector<std::string> const lines = CheckLines(log);
        // The report once, in LogError's form, the C++ place after it; and
        // nothing else from the check.
        std::string const report = std::string("ERROR:") + c.report;
        // Exactly once: a report given twice, for instance by both the check and the loader, fails
        // here.
        EXPECT_EQ(Count(log, report), 1) << log;
        // A report that ends in a space is only a prefix of the real one. For the particle script
        // that does not compile, the compiler's message follows "compile: ", so "   FILE:" cannot
        // be expected straight after it.
        bool const exact = report.back() != ' ';
        if (exact) {
            // "   FILE:" right after the text shows that the report ends there, with no trailing
            // words, and that it carries the C++ place LogError adds.
            EXPECT_NE(log.find(report + "   FILE:"), std::string::npos) << log;
        }
        // The loader's "the location cannot be played" line is left out of the count. Apart from
        // it, the check may give only this case's report, or the report plus its second one.
        size_t const ours = static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](std::string const& l) {
            // The loader's own fatal end follows a blocking problem.
            return l.find("the location cannot be played") == std::string::npos;
        }));
        EXPECT_EQ(ours, c.also ? 2u : 1u) << log;
        if (c.also) {
            EXPECT_EQ(Count(log, std::string("ERROR:") + c.also + "   FILE:"), 1) << log;
        }
        // A doubled prefix would mean a report text that already began with "ERROR:" was logged
        // again through LogError.
        EXPECT_EQ(log.find("ERROR:ERROR:"), std::string::npos) << log;
        if (c.blocking) {
            // The loader's last word names the problem.
            std::string const problem = std::string(c.report).substr(std::string("scripts/locations/3.lua: ").size());
            EXPECT_NE(log.find("ERROR:scripts/locations/3.lua: the location cannot be played: " + problem),
                      std::string::npos)
                << log;
            // Even a blocked load still returns a screen from Open.
            ASSERT_NE(screen, nullptr);
            // The screen given up before it read its cursors puts none back.
            EXPECT_EQ(log.find("Cannot find cursor ''"), std::string::npos) << log;
        }
    }
}

// A name the check reported that the location then uses ends the game by the
// check's own words, not by the bare name.
TEST_F(GameplayCheckTest, AReportedNameThatStopsTheGameLaterSaysWhatTheCheckSaid)
{
    // Points the start event, events[1], at an area name that no scene has.
    AppendToLocation("events[1].areas.activate[1] = 'haldoor'");
    std::string const log = OpenAndLog();
    std::string const report =
        "ERROR:scripts/locations/3.lua: events[1] \"start\": areas.activate[1]: area \"haldoor\" is not in any scene";
    // Once from the check, once more when the start event uses the name.
    EXPECT_EQ(Count(log, report + "   FILE:"), 2) << log;
    // No error line may start with the bare area name.
    EXPECT_EQ(log.find("ERROR:haldoor"), std::string::npos) << log;
}

// A location numbered beyond the map's places is playable, but the map's
// journey after it would end the game: said when it loads.
TEST_F(GameplayCheckTest, ALocationTheMapHasNoPlaceForIsReportedAtLoad)
{
    LocationOptions options;
    // Location 11 lies beyond the map's places 1 to 9 named in the expected report.
    options.location = 11;
    // Write with these options lays out location 11, so the script checked is
    // scripts/locations/11.lua.
    Write(options);
    std::string log;
    // The location must still open, since the report only warns of the map's journey that comes
    // later.
    harness->Run([&](GameHarness&) { log = testsupport::ErrorLogOf([&] { EXPECT_NE(Open(options), nullptr); }); });
    EXPECT_EQ(Count(log, "ERROR:scripts/locations/11.lua: location 11: the map has no place for it (its places are "
                         "locations 1 to 9), so the map's journey ends the game; number the location 1 to 9   FILE:"),
              1)
        << log;
}

// The minigames' own rules: a described puzzle that cannot be solved. Each
// description is checked as its window would be made, against the assets of
// the test location (hud/journal is an animation of two frames, loc/inv/key
// of four; hud/back.png and loc/keeper.png are pictures) and the symbols
// mg/sym1 to mg/sym3 written here.
TEST_F(GameplayCheckTest, AMinigameThatCannotBeSolvedIsReportedFromItsDescription)
{
    // Two buttons and two bulbs. The sound circuit lights 2 with buttons 1 and 2, and the faulty
    // one asks for 3 lights and button 3, both beyond this file.
    WriteAsset("scripts/minigames/pieces.lua",
               "pieces = {\n"
               "  buttons = { button01 = { x = 1, y = 1 }, button02 = { x = 2, y = 2 } },\n"
               "  lightbulbs = { lightbulb01 = { x = 1, y = 1 }, lightbulb02 = { x = 2, y = 2 } },\n"
               "  water = {},\n"
               "}\n");
    // Only sym1 to sym3 are written. A safe of 3 symbols finds each of its pictures, and one of 4
    // lacks "mg/sym4".
    for (int k = 1; k <= 3; ++k)
        locationtest::WriteFlatAnimation(root / "assets", "mg/sym" + std::to_string(k), {0xFF808080u}, 20, 20, false);
    // Four gears in four slots, each right in its own; the rules of the
    // gears for slots 1 and 2 (what they ask of slot 2 and slot 1) given,
    // the outer gears take any neighbours.
    auto Gears = [](char const* slot00, char const* slot01, char const* rule1, char const* rule2) {
        // A null rule2 leaves piece02 out of pieceallows entirely, which brings the report "no
        // piece02.slot02". A given rule2, even "{}", names piece02's rule for slot02.
        std::string const rule2Text = rule2 ? std::string(", piece02 = { slot02 = ") + rule2 + " }" : "";
        // Slots 02 and 03 always let in their own gear, and gears 0 and 3 accept gears 1 and 2 as
        // neighbours. Only slot00's and slot01's lets and the two middle gears' rules vary between
        // cases. For example, Gears("{0}", "{3}", ...) keeps gear 1 out of slot01.
        return std::string("{ pieces = { { index = 0 }, { index = 1 }, { index = 2 }, { index = 3 } },"
                           " pieceinfo = { image = 'loc/inv/key' }, slots = { slot00 = { index = { 0 } },"
                           " slot01 = { index = { 1 } }, slot02 = { index = { 2 } }, slot03 = { index = { 3 } } },"
                           " slotallows = { slot00 = ") +
               slot00 + ", slot01 = " + slot01 +
               ", slot02 = {2}, slot03 = {3} }, pieceallows = {"
               " piece00 = { slot00 = { slot01 = {1}, slot02 = {2} } }, piece01 = { slot01 = " +
               rule1 + " }" + rule2Text + ", piece03 = { slot03 = { slot01 = {1}, slot02 = {2} } } } }";
    };
    // Each minigame case pairs a window type with a description and the reports its rules alone
    // must give.
    struct Case {
        char const* what;
        char const* type;
        // The description's Lua text, after "return ".
        std::string description;
        // Every report, in order; none for a sound puzzle.
        std::vector<std::string> reports;
    } const cases[] = {
        {"a sound piece-and-slot puzzle", "MinigameJigsaw",
         "{ pieces = { { index = 0 }, { index = 1 } }, pieceinfo = { image = 'hud/journal' },"
         " slots = { slot00 = { index = { 0 } }, slot01 = { correctindex = { 1, -1 } } } }",
         {}},
        {"a slot naming a piece that does not exist", "MinigameJigsaw",
         "{ pieces = { { index = 0 }, { index = 1 } }, pieceinfo = { image = 'hud/journal' },"
         " slots = { slot00 = { index = { 0 } }, slot01 = { index = { 4 } } } }",
         {"scripts/minigames/test.lua: test: slots.slot01: index[1]: piece 4 is not among the pieces",
          "scripts/minigames/test.lua: test: slots.slot01: none of the pieces is right in it: the puzzle cannot be "
          "solved"}},
        {"a piece picture that is missing", "MinigameJigsaw",
         "{ pieces = { { index = 0 } }, pieceinfo = { image = 'loc/items/kye1' }, slots = { slot00 = { index = { 0 } } } }",
         {"scripts/minigames/test.lua: test: pieceinfo.image \"loc/items/kye1\" is missing (no animation "
          "\"loc/items/kye1.xml\" or \"loc/items/kye1.anm\"): the pieces cannot be seen"}},
        {"a piece beyond the picture's frames", "MinigameJigsaw",
         "{ pieces = { { index = 0 }, { index = 2 } }, pieceinfo = { image = 'hud/journal' },"
         " slots = { slot00 = { index = { 0 } }, slot01 = { index = { 2 } } } }",
         {"scripts/minigames/test.lua: test: pieces: index 2 has no frame in \"hud/journal\" (frames 0 to 1)"}},
        {"a sliding puzzle with a tile twice", "MinigamePuzzleSlide",
         "{ solution = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 14, 0 } }",
         {"scripts/minigames/test.lua: test: solution[15]: tile 14 is listed twice (solution[14] too): the board can "
          "never match it",
          "scripts/minigames/test.lua: test: solution: tile 15 is not in it"}},
        {"a sliding puzzle one cell short", "MinigamePuzzleSlide",
         "{ solution = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0 } }",
         {"scripts/minigames/test.lua: test: solution has 15 numbers, should be 16 (the board row by row, 0 for the "
          "empty cell)"}},
        {"a gem needing a letter no vial pours", "MinigameAlchemy",
         "{ vials = { vial1 = { index = 'A' }, vial2 = { index = 'B' } },"
         " gems = { gem1 = { needed = 'AB' }, gem2 = { needed = 'BC' }, gem3 = { needed = 'AA' } } }",
         {"scripts/minigames/test.lua: test: gems.gem2: needed \"BC\": no vial pours \"C\" (the vials pour \"AB\")",
          "scripts/minigames/test.lua: test: gems.gem3: needed \"AA\": the letter \"A\" twice, a gem takes each "
          "letter once"}},
        {"a sound circuit", "MinigameGridCircuit",
         "{ locationscript = 'scripts/minigames/pieces.lua', numbertolight = 2, correctbuttons = { 1, 2 } }", {}},
        {"a circuit with more lights than bulbs", "MinigameGridCircuit",
         "{ locationscript = 'scripts/minigames/pieces.lua', numbertolight = 3, correctbuttons = { 1, 3 } }",
         {"scripts/minigames/test.lua: test: numbertolight 3: the circuit has 2 bulbs (locationscript "
          "\"scripts/minigames/pieces.lua\"), it can never be solved",
          "scripts/minigames/test.lua: test: correctbuttons[2]: button 3 is not on the circuit (1 to 2)"}},
        {"a circuit's script path that is wrong", "MinigameGridCircuit",
         "{ locationscript = 'scripts/minigame/pieces.lua', numbertolight = 2 }",
         {"scripts/minigames/test.lua: test: locationscript \"scripts/minigame/pieces.lua\" is missing: the circuit "
          "has no pieces"}},
        {"a sound safe", "MinigameSafe",
         "{ combination = { 0, 2 }, startposition = { 1, 0 }, keysection = { numberofsymbols = 3, sprite = "
         "'mg/sym%d' } }",
         {}},
        {"a safe whose combination no wheel shows", "MinigameSafe",
         "{ combination = { 0, 5 }, startposition = { 4, 0 }, keysection = { numberofsymbols = 4, sprite = "
         "'mg/sym%d' } }",
         {"scripts/minigames/test.lua: test: combination[2]: symbol 5 is not on the wheels "
          "(keysection.numberofsymbols 4: symbols 0 to 3): the safe can never open",
          "scripts/minigames/test.lua: test: startposition[1]: symbol 4 is not on the wheels "
          "(keysection.numberofsymbols 4: symbols 0 to 3)",
          "scripts/minigames/test.lua: test: keysection.sprite, symbol 4: \"mg/sym4\" is missing (no animation "
          "\"mg/sym4.xml\" or \"mg/sym4.anm\"): the wheels cannot show it"}},
        {"a safe whose symbol names have no number", "MinigameSafe",
         "{ combination = { 0 }, startposition = { 0 }, keysection = { numberofsymbols = 3, sprite = 'mg/sym' } }",
         {"scripts/minigames/test.lua: test: keysection.sprite \"mg/sym\": should hold one %d for the symbol's "
          "number, 1 to 3"}},
        {"a sound bomb", "MinigameBomb",
         "{ wires = { info = { image = 'loc/inv/key', led = 'hud/journal' }, wire1 = { index = 1 },"
         " wire2 = { index = 0 }, wire3 = { index = 2 } } }",
         {}},
        {"a bomb whose wires share a home", "MinigameBomb",
         "{ wires = { info = { image = 'loc/inv/key', led = 'hud/journal' }, wire1 = { index = 0 },"
         " wire2 = { index = 0 }, wire3 = { index = 5 } } }",
         {"scripts/minigames/test.lua: test: wires.wire2: index 0 is wires.wire1's too: two wires share a home, the "
          "bomb can never be defused",
          "scripts/minigames/test.lua: test: wires.wire3: index 5 is no socket (0 to 2): the wire has no home, the "
          "bomb can never be defused"}},
        {"a bomb of one wire", "MinigameBomb",
         "{ wires = { info = { image = 'loc/inv/key', led = 'hud/journal' }, wire1 = { index = 0 } } }",
         {"scripts/minigames/test.lua: test: wires: 1 wire: the bomb needs two or more (wire1, wire2, ...), so that "
          "none starts in its home socket"}},
        {"a bomb whose pictures fall short", "MinigameBomb",
         "{ wires = { info = { image = 'loc/inv/key', led = 'loc/lamp' }, wire1 = { index = 1 }, wire2 = { index = 2 },"
         " wire3 = { index = 3 }, wire4 = { index = 4 }, wire5 = { index = 0 } } }",
         {"scripts/minigames/test.lua: test: wires.info.image \"loc/inv/key\" has 4 frames, the 5 wires need one "
          "each (frames 0 to 4)",
          "scripts/minigames/test.lua: test: wires.info.led \"loc/lamp\" is missing (no animation \"loc/lamp.xml\" "
          "or \"loc/lamp.anm\"): the lamps cannot be seen"}},
        {"sound gears", "MinigameGears", Gears("{0}", "{1}", "{ slot02 = {2} }", "{ slot01 = {1} }"), {}},
        {"gears a slot or a rule keeps out", "MinigameGears", Gears("{0}", "{3}", "{ slot02 = {2} }", nullptr),
         {"scripts/minigames/test.lua: test: slotallows.slot01 lets in none of the gears right in slots.slot01 (1): "
          "the puzzle cannot be solved",
          "scripts/minigames/test.lua: test: pieceallows: no piece02.slot02: gear 2, right in slots.slot02, may "
          "never be dropped there"}},
        {"gears whose neighbours refuse each other", "MinigameGears", Gears("{0}", "{1}", "{}", "{}"),
         {"scripts/minigames/test.lua: test: pieceallows.piece01.slot01.slot02 does not list 2, the gear right in "
          "slot02, and no order of drops gets round such rules: the gears can never all be in their right slots"}},
        {"gears one of whose neighbours gives way", "MinigameGears", Gears("{0}", "{1}", "{ slot02 = {2} }", "{}"), {}},
        // Its corners' test lines (towards beyond the main triangle's lower
        // right) pass no corner of it, which the crossing test would count
        // as two crossings.
        {"a sound tangram", "MinigameTangram",
         "{ maintriangle = { ax = 50, ay = 0, bx = 0, by = 100, cx = 100, cy = 100 }, pieceinfo = { image = "
         "'loc/inv/key' }, pieces = { { index = 0, triangles = { triangle00 = { ax = 0, ay = -20, bx = -20, by = 20,"
         " cx = 20, cy = 20 } } } }, slots = { slot00 = { index = { 0 }, trianglepoint = { x = 50, y = 72 } } } }",
         {}},
        {"a tangram piece that fits nowhere", "MinigameTangram",
         "{ maintriangle = { ax = 50, ay = 0, bx = 0, by = 100, cx = 100, cy = 100 }, pieceinfo = { image = "
         "'loc/inv/key' }, pieces = { { index = 0, triangles = { triangle00 = { ax = 0, ay = -20, bx = -20, by = 20,"
         " cx = 20, cy = 20 } } }, { index = 1 } }, slots = { slot00 = { index = { 0 }, trianglepoint = { x = 90, y = "
         "70 } } } }",
         {"scripts/minigames/test.lua: test: pieces: 2 pieces, 1 slot: every piece must lie in a slot of its own, the "
          "puzzle cannot be solved",
          "scripts/minigames/test.lua: test: pieces[1]: piece 0 lies inside maintriangle at none of the slots that "
          "name it (their trianglepoint and its triangles): it can never be placed"}},
        {"a sound meditation", "MinigameMeditate",
         "{ maximages = 3, numofguesses = 3, buddha = { image = 'loc/inv/key' }, gramps = { image = 'loc/inv/key' } }",
         {}},
        {"a meditation asking too much", "MinigameMeditate",
         "{ maximages = 3, numofguesses = 5, buddha = { image = 'hud/journal' }, gramps = { image = 'loc/gramps' } }",
         {"scripts/minigames/test.lua: test: numofguesses 5: the old man asks for each of the 3 statues (maximages) "
          "once, so 1 to 3 matches can be made",
          "scripts/minigames/test.lua: test: buddha.image \"hud/journal\" has 2 frames, the 3 statues (maximages) "
          "need one each",
          "scripts/minigames/test.lua: test: gramps.image \"loc/gramps\" is missing (no animation "
          "\"loc/gramps.xml\" or \"loc/gramps.anm\"): the old man cannot be seen"}},
        {"a sound spyglass", "MinigameSpyglass",
         "{ viewfinder = { image = 'hud/journal' }, sightings = { { image = 'hud/back.png' }, { image = "
         "'loc/keeper.png' } }, dialogsonfound = { 1 } }",
         {}},
        {"a spyglass target that cannot be seen and a dialog never shown", "MinigameSpyglass",
         "{ viewfinder = { image = 'hud/journal' }, sightings = { { image = 'hud/back.png' }, { image = "
         "'loc/kepper.png' } }, dialogsonfound = { 2 } }",
         {"scripts/minigames/test.lua: test: sightings[2]: image \"loc/kepper.png\" is missing: the target cannot be "
          "seen",
          "scripts/minigames/test.lua: test: dialogsonfound[1]: 2: the last find starts the finale instead, this "
          "dialog is never shown"}},
        {"a spyglass with nothing to find", "MinigameSpyglass",
         "{ viewfinder = { image = 'hud/journal' }, sightings = {} }",
         {"scripts/minigames/test.lua: test: sightings: no target to find: only a skip ends the minigame"}},
        {"a chest whose pictures are missing", "MinigameChest",
         "{ pieces = { { index = 0 } }, pieceinfo = { image = 'hud/journal' }, slots = { slot00 = { index = { 0 } } },"
         " layers = { bottom = { image = 'loc/chest.png' }, animation = { image = 'loc/shine' } } }",
         {"scripts/minigames/test.lua: test: layers.bottom.image \"loc/chest.png\" is missing: the chest's bottom "
          "cannot be seen",
          "scripts/minigames/test.lua: test: layers.animation.image \"loc/shine\" is missing (no animation "
          "\"loc/shine.xml\" or \"loc/shine.anm\"): the chest's end cannot be seen"}},
        {"a jade coin that cannot be seen", "MinigameJadeCoin", "{ bitmap = { image = 'loc/coin' } }",
         {"scripts/minigames/test.lua: test: bitmap.image \"loc/coin\" is missing (no animation \"loc/coin.xml\" "
          "or \"loc/coin.anm\"): the coin cannot be seen"}},
    };
    harness->Run([&](GameHarness&) {
        // The minigame rules are registered before the first check, inside the harness like the
        // rest of the run.
        nbRegisterMinigameChecks();
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            TScript script;
            // The "test = " prefix stores the description as the global test. A return of 0 means
            // the Lua ran, so a syntax slip in a case's text stops here rather than being reported
            // as a puzzle fault.
            ASSERT_EQ(script.DoLuaString(str(("test = " + c.description).c_str())), 0);
            TLuaTable* description = script.GetGlobalTable(str("test"));
            ASSERT_NE(description, nullptr);
            // Only the rules' reports: the descriptions leave out keys the
            // types require.
            std::vector<std::string> said;
            // The script path and the name "test" passed here make up the start of every report:
            // "scripts/minigames/test.lua: test: ".
            nbCheckDescription(*description, c.type, "scripts/minigames/test.lua", "test",
                               [&](TDescriptionProblem const& p) {
                                   // Key reports are dropped because each description carries only
                                   // the keys its rule needs. What is left comes from the
                                   // minigame's own rules.
                                   if (p.text.find("missing required key") == str::npos &&
                                       p.text.find("unknown key") == str::npos)
                                       said.push_back(p.text.c_str());
                               });
            // The table from GetGlobalTable is deleted here once it is checked, so each case frees
            // its own before the next.
            delete description;
            // Vectors compare element by element, so a report out of order, missing or extra
            // fails, and an empty list means the puzzle must pass silently.
            EXPECT_EQ(said, c.reports);
        }
    });
}

TEST_F(GameplayCheckTest, EveryProblemIsReportedAtOnce)
{
    // Four mistakes at once: a missing inventory, a missing required key, which blocks the load, a
    // misspelt key and an unknown area.
    AppendToLocation("hall.items[1].inventory = 'boatkitt'\n"
                     "hall.items[2].inventoryparts = nil\n"
                     "hall.areas[2].hasactivframe = true\n"
                     "events[1].areas.activate[1] = 'haldoor'\n");
    std::string const log = OpenAndLog();
    // The "3.lua: " before hall.items[2] separates the check's report from the fatal line, which
    // quotes the same problem after "the location cannot be played: ". The unknown area is
    // expected once, where the test above saw it twice, so the start event must not use the name
    // once the load is blocked.
    for (char const* part : {"inventory \"boatkitt\"", "3.lua: hall.items[2] \"key2\": missing required key",
                             "unknown key \"hasactivframe\"", "area \"haldoor\"",
                             "the location cannot be played: hall.items[2] \"key2\": missing required key"})
        EXPECT_EQ(Count(log, part), 1) << part << "\n" << log;
}

TEST_F(GameplayCheckTest, TheStyleIsCheckedWhenItsWindowIsMadeAndNamesItsScript)
{
    // The description in a file of its own, as a game writes it.
    std::string description = locationtest::GameplayDescription();
    // The description is built by the test location's helpers, and the test needs its iteminfo
    // table to be there.
    size_t const at = description.find("iteminfo = {");
    ASSERT_NE(at, std::string::npos);
    // "iteminfo = {" is 12 characters long, so the three faulty keys go in right after the brace,
    // as the first entries of the table.
    description.insert(at + 12, " imagemaks = '_mask', rotatefound = 'half', particles = 'fx/trail.lua',");
    WriteAsset("scripts/playtest.lua", description);
    // The description runs from a file, so its reports must name scripts/playtest.lua rather than
    // the location's script.
    std::string const log = RunPlayScreenScript("scripts/playtest.lua");
    EXPECT_EQ(Count(log, "ERROR:scripts/playtest.lua: gameplay.iteminfo: unknown key \"imagemaks\" (did you mean "
                         "\"imagemask\"?)   FILE:"),
              1)
        << log;
    // The text in brackets is the key's description from its schema, given after the kind it
    // should have.
    EXPECT_EQ(Count(log, "ERROR:scripts/playtest.lua: gameplay.iteminfo: key \"rotatefound\" is a string, should be a "
                         "number (the turn a found item makes while it changes look, turns)   FILE:"),
              1)
        << log;
    // What the loader checks beyond the keys names the style's script too.
    EXPECT_EQ(Count(log, "ERROR:scripts/playtest.lua: gameplay.iteminfo: particles: particle script \"fx/trail.lua\" "
                         "is missing   FILE:"),
              1)
        << log;
}

TEST_F(GameplayCheckTest, AMissingStyleTableNamesTheStyleScriptOnce)
{
    LocationOptions options;
    // The style is written without its iteminfo table, for both the location and the description
    // file below.
    options.omitStyleKey = "iteminfo";
    Write(options);
    WriteAsset("scripts/playtest.lua", locationtest::GameplayDescription(options));
    std::string const log = RunPlayScreenScript("scripts/playtest.lua");
    // The key check and the loader each report the table's absence, once each and in their own
    // words.
    EXPECT_EQ(Count(log, "ERROR:scripts/playtest.lua: gameplay: missing required key \"iteminfo\""), 1) << log;
    EXPECT_EQ(Count(log, "ERROR:scripts/playtest.lua: gameplay: no \"iteminfo\" table, the play screen cannot load"),
              1)
        << log;
    // No doubled prefix: the loader's fatal text must not be passed to LogError already carrying
    // "ERROR:".
    EXPECT_EQ(log.find("ERROR:ERROR:"), std::string::npos) << log;
    // The fatal report names the loader's line that found the fault, not
    // the line of the one function every failure goes through.
    std::ifstream source(NB_SOURCE_DIR "/game/play/gameplayload.cpp");
    std::string line;
    int number = 0, failLine = 0;
    while (std::getline(source, line) && !failLine) {
        ++number;
        if (line.find("LogError(message, str(file), line, true)") != std::string::npos)
            failLine = number;
    }
    // A source file that cannot be opened, or whose call text has changed, leaves failLine at 0
    // and stops the test here.
    ASSERT_NE(failLine, 0);
    // The fatal report may not carry that common line as its place.
    EXPECT_EQ(log.find("gameplayload.cpp LINE:" + std::to_string(failLine) + "\n"), std::string::npos) << log;
    // The fatal report must still carry some line of gameplayload.cpp, which by the check above is
    // a different one.
    EXPECT_NE(log.find("table, the play screen cannot load   FILE:gameplayload.cpp LINE:"), std::string::npos) << log;
}

// A window type that registers its keys has its descriptions checked as its
// windows are made (as a minigame's are), the report naming the script.
TEST_F(GameplayCheckTest, ATypeWithKeysHasItsDescriptionsCheckedWhenMade)
{
    // Two mistakes: "fadetiem" for a key, and a boolean where the piece's colour should be a
    // string.
    WriteAsset("scripts/panel.lua", "MakeDialog{ TestPanel{ name = 'panel', x = 0, y = 0, w = 10, h = 10,"
                                    " fadetiem = 300, pieces = { { colour = true } } } }\n");
    std::string log;
    harness->Run([&](GameHarness&) {
        // "TestPanel.piece[]" marks pieces as a list whose entries follow the TestPanel.piece
        // schema. The schema names GameWindow as its second field.
        nbRegisterDescriptionSchema({"TestPanel", "GameWindow", "a test panel",
                                     {{"pieces", TKeyKind::Table, true, "its pieces", "TestPanel.piece[]"}}});
        nbRegisterDescriptionSchema(
            {"TestPanel.piece", nullptr, "a piece", {{"colour", TKeyKind::String, true, "its colour"}}});
        // The window type is registered after its schema, and the check runs as the script makes
        // the window.
        Manager()->AddWindowType(str("TestPanel"), GameWindow::ClassId());
        PushModal("paneltest")->SetWindowSize(800, 600);
        log = testsupport::ErrorLogOf([] { EXPECT_TRUE(Script()->RunScript(str("scripts/panel.lua"))); });
    });
    // "fadetime" is not among TestPanel's own keys, so the suggestion must come from the
    // GameWindow keys the schema names.
    EXPECT_EQ(Count(log, "ERROR:scripts/panel.lua: panel: unknown key \"fadetiem\" (did you mean \"fadetime\"?)"
                         "   FILE:"),
              1)
        << log;
    // An entry of the list is named by its path and index, panel.pieces[1], since a piece has no
    // name key.
    EXPECT_EQ(Count(log, "ERROR:scripts/panel.lua: panel.pieces[1]: key \"colour\" is a boolean, should be a string "
                         "(its colour)   FILE:"),
              1)
        << log;
}

// The check's own rules, on tables made here: nested lists and maps, the
// nearest key, numbered keys, and a table that holds itself.
TEST(DescriptionCheck, WalksNestedSchemasAndSuggestsTheNearestKey)
{
    // TestBox combines a key pattern (gem%d), a list (parts, "[]"), a map (byname, "{}") and a key
    // of its own type (self).
    nbRegisterDescriptionSchema({"TestBox", nullptr, "a box", {
        {"name", TKeyKind::String, false, "its name"},
        {"size", TKeyKind::Number, true, "its side, pixels"},
        {"gem%d", TKeyKind::String, false, "a gem"},
        {"parts", TKeyKind::Table, false, "its parts", "TestBox.part[]"},
        {"byname", TKeyKind::Table, false, "parts by name", "TestBox.part{}"},
        {"self", TKeyKind::Table, false, "itself", "TestBox"},
    }});
    // The part schema is registered after TestBox names it, and the check still finds it, so
    // schemas can be registered in any order as long as it happens before the check.
    nbRegisterDescriptionSchema({"TestBox.part", nullptr, "a part", {{"colour", TKeyKind::String, true, "its colour"}}});
    TScript script;
    // Each slip below is matched by one line of expected. Setting box.self = box makes the table
    // hold itself.
    ASSERT_EQ(script.DoLuaString(str(
                  "box = { name = 'b', size = 3, gem1 = 'x', gem2 = 'y', gem0 = 'z', sise = 4,"
                  " parts = { { colour = 'red' }, { color = 'blue' }, 'loose', extra = {} },"
                  " byname = { lid = { colour = 'green', shape = 1 } } }\n"
                  "box.self = box")),
              0);
    TLuaTable* box = script.GetGlobalTable(str("box"));
    ASSERT_NE(box, nullptr);
    std::vector<std::string> said;
    // The box's name "b" appears in its reports as box "b". The parts, which have no name, appear
    // only by path.
    int const n = nbCheckDescription(*box, "TestBox", "scripts/box.lua", "box", [&](TDescriptionProblem const& p) {
        said.push_back(p.text.c_str());
    });
    delete box;
    // gem1 and gem2 pass the pattern, but gem0 does not. "sise" and "color" are one letter from
    // "size" and "colour", hence the suggestions. The string 'loose' stands where a part table
    // should be, and "extra" is a named key in a list.
    std::vector<std::string> const expected = {
        "scripts/box.lua: box \"b\": unknown key \"gem0\"",
        "scripts/box.lua: box \"b\": unknown key \"sise\" (did you mean \"size\"?)",
        "scripts/box.lua: box.parts[2]: unknown key \"color\" (did you mean \"colour\"?)",
        "scripts/box.lua: box.parts[2]: missing required key \"colour\" (string: its colour)",
        "scripts/box.lua: box.parts: entry box.parts[3] is a string, should be a table",
        "scripts/box.lua: box.parts: unknown key \"extra\" in a list",
        "scripts/box.lua: box.byname.lid: unknown key \"shape\"",
    };
    // Each expected line is checked to appear once, not that said holds nothing else. The self
    // levels add more reports, under longer paths such as box.self.
    for (std::string const& e : expected)
        EXPECT_EQ(std::count(said.begin(), said.end(), e), 1) << e << "\n" << testing::PrintToString(said);
    // The returned count must equal the number of reports passed to the callback.
    EXPECT_EQ(n, static_cast<int>(said.size()));
    // The table holding itself is walked to a bounded depth: each level
    // reports the same slips, and the walk ends.
    EXPECT_LT(n, 200);
}

}  // namespace
}  // namespace gameplaytest
