// The journal's page texts as a pure function of the areas, the inventories
// and the string table: the goals page's wording and share-out, the
// entries of a location, the page numbers, the picture and the time line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/minigames/minigamejournal.h"
#include "nblib/base/random.h"
#include "tests/support/errorlog.h"

namespace {

// Builds the string set every test reads. As the cases below show, personification 1, 2 and 3 pick
// beginning and preArea slots 0, 1 and 2. Each goal id gets inventorySingle or inventoryPlural
// appended before lookup, and entryMask takes the location, then the line number.
JournalStrings Words()
{
    JournalStrings s;
    s.beginning[0] = "Take ";
    s.beginning[1] = "Give ";
    s.beginning[2] = "Bring ";
    s.separator = ", ";
    s.separatorLast = " and ";
    s.preArea[0] = " to ";
    s.preArea[1] = " to the ";
    s.preArea[2] = " for ";
    s.postArea = ".";
    s.inventoryBeginning = "Find ";
    s.inventoryEnd = "!";
    s.inventorySingle = "_one";
    s.inventoryPlural = "_many";
    s.colour = "#c00";
    s.entryMask = "entry_%d_%d";
    s.fullPageMask = "pages/page%02d.png";
    s.rightHeader = "Goals";
    s.timePlayed = "Time: %s";
    return s;
}

// Keys follow the helpers' id rules: "inv_" plus the inventory name, "area_" plus the area name, a
// goal id plus "_one" or "_many", and "entry_<location>_<line>" with lines counted from 1.
std::map<std::string, std::string> const kTable = {
    {"inv_lamp", "Lamp"},     {"inv_key", "Key"},         {"inv_rope", "Rope"},
    {"area_hook", "Hook"},    {"area_door", "Door"},      {"area_well", "Well"},
    {"goal_parts_one", "a part"}, {"goal_parts_many", "the parts"},
    {"goal_seeds_one", "a seed"}, {"goal_seeds_many", "the seeds"},
    {"entry_1_1", "Found the lamp."}, {"entry_1_2", "Lit it."},
    {"entry_2_1", "Opened the door."},
};

// Any id not in kTable comes back as "#####". The entry tests treat that mark as the end of a
// location's entries, and one goal case expects it shown in place of the text.
str Lookup(str const& id)
{
    auto const found = kTable.find(id.c_str());
    return found == kTable.end() ? str("#####") : str(found->second.c_str());
}

// Reproduces the exact coloured wrapper the journal puts around each inventory, area and goal
// name, using the "#c00" set in Words().colour, so whole lines can be compared as strings.
std::string C(char const* text) { return std::string("<font color='#c00'>") + text + "</font></font>"; }

// The first field is the bare name that areas list as usable, and the second is the table id of
// the shown name. An empty goal gives no "Find" line, as every case without goals shows.
JournalInventory Inv(char const* name, char const* goal = "")
{
    return JournalInventory{str(name), str((std::string("inv_") + name).c_str()), str(goal)};
}

// Usable entries are bare inventory names such as "lamp", not "inv_lamp" ids. They must match
// Inv's first field, or the area gets nothing.
JournalArea Area(char const* name, unsigned int personification, std::vector<char const*> usable)
{
    JournalArea area{str((std::string("area_") + name).c_str()), personification, {}};
    for (char const* u : usable)
        area.usableInventories.push_back(str(u));
    return area;
}

TEST(JournalTextTest, GoalLinesShareOutInventoriesBetweenAreasAndCountGoalTexts)
{
    JournalStrings const words = Words();
    struct Case {
        char const* what;
        std::vector<JournalArea> areas;
        std::vector<JournalInventory> inventories;
        std::string goals;
    } const cases[] = {
        {"one inventory, one area",
         {Area("hook", 1, {"lamp"})}, {Inv("lamp")},
         "Take " + C("Lamp") + " to " + C("Hook") + ".<br>"},
        {"usable on two areas: under the later only",
         {Area("hook", 1, {"lamp"}), Area("door", 2, {"lamp"})}, {Inv("lamp")},
         "Give " + C("Lamp") + " to the " + C("Door") + ".<br>"},
        {"two names shared by the same two areas: one each",
         {Area("hook", 1, {"lamp", "key"}), Area("door", 2, {"lamp", "key"})}, {Inv("lamp"), Inv("key")},
         "Take " + C("Lamp") + " to " + C("Hook") + ".<br>" + "Give " + C("Key") + " to the " + C("Door") + ".<br>"},
        {"usable on three areas: under the last",
         {Area("hook", 1, {"lamp"}), Area("door", 1, {"lamp"}), Area("well", 3, {"lamp"})}, {Inv("lamp")},
         "Bring " + C("Lamp") + " for " + C("Well") + ".<br>"},
        {"three names on one area, in the inventories' order",
         {Area("well", 1, {"rope", "lamp", "key"})}, {Inv("lamp"), Inv("key"), Inv("rope")},
         "Take " + C("Lamp") + ", " + C("Key") + " and " + C("Rope") + " to " + C("Well") + ".<br>"},
        {"two names: the last separator only",
         {Area("well", 2, {"lamp", "key"})}, {Inv("lamp"), Inv("key")},
         "Give " + C("Lamp") + " and " + C("Key") + " to the " + C("Well") + ".<br>"},
        {"an unknown personification has no beginning and no pre-area words",
         {Area("hook", 7, {"lamp"})}, {Inv("lamp")},
         C("Lamp") + C("Hook") + ".<br>"},
        {"an area no inventory is for shows nothing",
         {Area("hook", 1, {"rope"})}, {Inv("lamp")}, ""},
        {"goal texts: shared is plural, alone is single, in text order",
         {}, {Inv("lamp", "goal_seeds"), Inv("key", "goal_parts"), Inv("rope", "goal_parts")},
         "Find " + C("the parts") + "!<br>" + "Find " + C("a seed") + "!<br>"},
        {"a goal id the table lacks shows the missing mark",
         {}, {Inv("lamp", "goal_none")}, "Find " + C("#####") + "!<br>"},
    };
    // Each case builds a fresh goal text from the same strings. SCOPED_TRACE names the failing
    // case, because the expected texts differ only in small parts of the markup.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Area lines come first and goal lines after them, each ending in "<br>". In the last two
        // cases no areas are given, so only "Find" lines remain.
        EXPECT_EQ(std::string(nbJournalGoals(words, c.areas, c.inventories, Lookup).c_str()), c.goals);
    }
}

TEST(JournalTextTest, EntriesEndAtTheFirstMissingIdARepeatedIdOrTwoHundredLines)
{
    struct Case {
        char const* mask;
        int location;
        std::vector<std::string> entries;
    } const cases[] = {
        {"entry_%d_%d", 1, {"Found the lamp.", "Lit it."}},
        {"entry_%d_%d", 2, {"Opened the door."}},
        {"entry_%d_%d", 3, {}},
        // Without the line's number the id never changes: one line.
        {"entry_%d_1", 1, {"Found the lamp."}},
        {"entry_1_1", 5, {"Found the lamp."}},
        {"", 1, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mask);
        // The mask is used as given. With both %d in place, location 1 yields entry_1_1 and
        // entry_1_2, then entry_1_3 is missing, which ends the list at two lines.
        std::vector<str> const found = nbJournalEntries(str(c.mask), c.location, Lookup);
        std::vector<std::string> got;
        for (str const& e : found)
            got.push_back(e.c_str());
        EXPECT_EQ(got, c.entries);
    }

    // A table that has every id still ends.
    int asked = 0;
    // Returns each id unchanged, so no id is ever missing, and each line's id differs because
    // "e%d_%d" includes the line number. Only the length cap can stop the loop.
    auto const everything = [&asked](str const& id) {
        ++asked;
        return id;
    };
    EXPECT_EQ(nbJournalEntries(str("e%d_%d"), 1, everything).size(), static_cast<std::size_t>(kJournalMaxEntries));
    // Exactly kJournalMaxEntries lookups means no extra lookup is made after the cap is reached.
    EXPECT_EQ(asked, kJournalMaxEntries);
}

TEST(JournalTextTest, ThePageShowsEntriesGoalsOrTheFinishedPageByPage)
{
    JournalStrings const words = Words();
    JournalPageInput in;
    in.strings = &words;
    in.lookup = Lookup;
    // Page 2 is the current location's page here. Lower pages are earlier locations, and higher
    // pages are later ones.
    in.currentLocation = 2;
    in.areas = {Area("hook", 1, {"lamp"})};
    in.inventories = {Inv("lamp")};
    in.journalEntries = {str("Collected <i>as is</i>")};
    // 3725999 ms is 3725 whole seconds, which is 1 h 2 min 5 s. The .999 is dropped, not rounded.
    in.timePlayed = 3725999;  // 1:02:05.999

    // The current location: the collected entries as they are, the goals.
    in.page = 2;
    // Page p is numbered 2p-1 on the left and 2p on the right, so page 2 gives 3 and 4. The
    // collected entries keep their own markup inside the bold wrapper.
    JournalPage page = BuildJournalPage(in);
    EXPECT_STREQ(page.leftBody.c_str(), "<b>Collected <i>as is</i><br></b>");
    EXPECT_EQ(std::string(page.rightBody.c_str()), "<b>Take " + C("Lamp") + " to " + C("Hook") + ".<br></b>");
    EXPECT_TRUE(page.setRightHeader);
    EXPECT_STREQ(page.rightHeader.c_str(), "Goals");
    EXPECT_STREQ(page.pagePicture.c_str(), "");
    EXPECT_STREQ(page.leftNumber.c_str(), "<b>- 3 -</b>");
    EXPECT_STREQ(page.rightNumber.c_str(), "<b>- 4 -</b>");
    EXPECT_STREQ(page.timeLine.c_str(), "Time: 01:02:05");

    // An earlier location: its entries from the table, its finished page,
    // no goals and no right header.
    in.page = 1;
    // For page 1, fullPageMask "pages/page%02d.png" yields "pages/page01.png". The right header is
    // still set, but to an empty string.
    page = BuildJournalPage(in);
    EXPECT_STREQ(page.leftBody.c_str(), "<b>Found the lamp.<br>Lit it.<br></b>");
    EXPECT_STREQ(page.rightBody.c_str(), "");
    EXPECT_TRUE(page.setRightHeader);
    EXPECT_STREQ(page.rightHeader.c_str(), "");
    EXPECT_STREQ(page.pagePicture.c_str(), "pages/page01.png");
    EXPECT_STREQ(page.leftNumber.c_str(), "<b>- 1 -</b>");

    // The puzzle's page: the table's entries, nothing on the right, the
    // right header left alone.
    in.fullPage = true;
    in.page = 2;
    // With fullPage on, even the current location's page reads its entries from the table, not
    // from journalEntries. setRightHeader is false, so the caller keeps the old header.
    page = BuildJournalPage(in);
    EXPECT_STREQ(page.leftBody.c_str(), "<b>Opened the door.<br></b>");
    EXPECT_STREQ(page.rightBody.c_str(), "");
    EXPECT_FALSE(page.setRightHeader);
    EXPECT_STREQ(page.pagePicture.c_str(), "");

    // A location without entries: an empty bold body.
    in.page = 3;
    EXPECT_STREQ(BuildJournalPage(in).leftBody.c_str(), "<b></b>");
}

TEST(JournalTextTest, TheTimeLineDropsTheFractionAndFallsBackToTheBareTime)
{
    JournalStrings words = Words();
    JournalPageInput in;
    in.strings = &words;
    in.lookup = Lookup;
    struct Case {
        char const* format;
        int ms;
        char const* line;
    } const cases[] = {
        {"Time: %s", 3725999, "Time: 01:02:05"},
        {"Time: %s", 999, "Time: 00:00:00"},
        {"%s (100%%)", 360000000, "100:00:00 (100%)"},
        {"", 61000, "00:01:01"},
        {"Time: %d", 61000, "00:01:01"},
        {"%s %s", 61000, "00:01:01"},
        {"Time: %s", -5000, "Time: 00:00:00"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.format);
        words.timePlayed = str(c.format);
        in.timePlayed = c.ms;
        std::string line;
        // Each page is built inside testsupport::ErrorLogOf, and only the returned time line is
        // compared.
        testsupport::ErrorLogOf([&] { line = BuildJournalPage(in).timeLine.c_str(); });
        EXPECT_EQ(line, c.line);
    }
}

TEST(JournalTextTest, ScatteredHomesKeepThePieceInsideTheField)
{
    // Read as left 100, top 50, right 500, bottom 250, the field is 400 wide and 200 high.
    TRect const field{100, 50, 500, 250};
    // Each seed gets a fresh generator, so every one of the 200 seeds is checked from its start.
    for (unsigned int seed = 1; seed <= 200; ++seed) {
        TRandom random;
        random.Seed(seed);
        // The sizes 200 and 100 leave exactly one spot: x = 100+200 = 500-200 = 300 and y = 50+100
        // = 250-100 = 150. The 0 by 0 piece may reach the field's own edges.
        for (auto const& [halfW, halfH] : {std::pair{20, 10}, std::pair{0, 0}, std::pair{200, 100}}) {
            TVec2 const home = nbJournalPieceHome(random, field, halfW, halfH);
            EXPECT_GE(home.x, field.left + halfW) << seed;
            EXPECT_LE(home.x, field.right - halfW) << seed;
            EXPECT_GE(home.y, field.top + halfH) << seed;
            EXPECT_LE(home.y, field.bottom - halfH) << seed;
        }
    }
    // Seeds differ, homes differ.
    TRandom a, b;
    a.Seed(1);
    b.Seed(2);
    // Checked only for seeds 1 and 2 and only on x. It shows that the seed feeds into the
    // position.
    EXPECT_NE(nbJournalPieceHome(a, field, 20, 10).x, nbJournalPieceHome(b, field, 20, 10).x);
}

}  // namespace
