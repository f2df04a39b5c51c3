// Events read from entries of a location script's "events" list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayevent.h"
#include "tests/framework/core/lua_fixture.h"

namespace {

using Names = std::vector<std::string>;

// Turns a list of str into std::strings so that EXPECT_EQ can compare it and print it when it
// fails.
Names Of(std::vector<str> const& list)
{
    Names out;
    for (str const& s : list)
        out.push_back(s.c_str());
    return out;
}

class EventTest : public ::testing::Test {
protected:
    // The entry as the location script writes it, in its "events" list.
    std::unique_ptr<GameplayEvent> Event(std::string const& entry)
    {
        // Each call overwrites the global events list, so an event is built only from the entry
        // most recently passed in.
        lua_.Run("events = { " + entry + " }");
        std::unique_ptr<TLuaTable> events = lua_.Global("events");
        // Lua lists are 1-based, so index 1.0 is the single entry just written.
        std::unique_ptr<TLuaTable> table(events->GetTable(1.0));
        return std::make_unique<GameplayEvent>(table.get());
    }
    frameworktest::LuaTables lua_;
};

// Each top-level key fills its own list. Inside "areas", the keys activate, visible, complete and
// deactivate each fill a separate one of four lists.
TEST_F(EventTest, EveryListFromItsKey)
{
    auto e = Event("{ name = 'opendoor', action = 'journal', dialog = 'd1', minigame = 'lock',"
                   "  areas = { activate = { 'a1', 'a2' }, visible = { 'v' }, complete = { 'c' },"
                   "            deactivate = { 'x' } },"
                   "  inventory = { 'key' }, layerstoactivate = { 'door_open' }, layerstodeactivate = { 'door' },"
                   "  particlestoactivate = { 'dust' }, particlestodeactivate = { 'smoke' },"
                   "  preanimations = { 'pre' }, animations = { 'swing', 'creak' }, postanimations = { 'post' },"
                   "  activatesounds = { 'wind' }, deactivatesounds = { 'rain' } }");
    EXPECT_EQ(std::string(e->m_name.c_str()), "opendoor");
    EXPECT_EQ(std::string(e->m_action.c_str()), "journal");
    EXPECT_EQ(std::string(e->m_dialog.c_str()), "d1");
    EXPECT_EQ(std::string(e->m_minigame.c_str()), "lock");
    // Each case holds a reference into e, which outlives the cases array.
    struct Case {
        char const* what;
        std::vector<str> const& list;
        Names expected;
    } const cases[] = {
        {"areas activate", e->m_areasToActivate, {"a1", "a2"}},
        {"areas visible", e->m_areasToMakeVisible, {"v"}},
        {"areas complete", e->m_areasToComplete, {"c"}},
        {"areas deactivate", e->m_areasToDeactivate, {"x"}},
        {"inventory", e->m_inventory, {"key"}},
        {"layers on", e->m_layersToActivate, {"door_open"}},
        {"layers off", e->m_layersToDeactivate, {"door"}},
        {"particles on", e->m_particlesToActivate, {"dust"}},
        {"particles off", e->m_particlesToDeactivate, {"smoke"}},
        {"pre", e->m_preAnimations, {"pre"}},
        {"animations", e->m_animations, {"swing", "creak"}},
        {"post", e->m_postAnimations, {"post"}},
        {"sounds on", e->m_soundsToActivate, {"wind"}},
        {"sounds off", e->m_soundsToDeactivate, {"rain"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Of(c.list), c.expected) << c.what;
}

TEST_F(EventTest, MissingKeysGiveEmptyValues)
{
    // The second entry gives areas as a number, inventory as a string and animations as a boolean.
    // A key whose value is not a table is treated as if it were missing.
    for (char const* entry : {"{}", "{ areas = 5, inventory = 'key', animations = true }"}) {
        auto e = Event(entry);
        EXPECT_EQ(std::string(e->m_name.c_str()), "") << entry;
        EXPECT_EQ(std::string(e->m_dialog.c_str()), "") << entry;
        EXPECT_EQ(std::string(e->m_minigame.c_str()), "") << entry;
        EXPECT_EQ(std::string(e->m_action.c_str()), "") << entry;
        for (auto const* list : {&e->m_areasToActivate, &e->m_areasToComplete, &e->m_inventory, &e->m_animations,
                                 &e->m_soundsToDeactivate})
            EXPECT_TRUE(list->empty()) << entry;
    }
    // "areas" with only "complete" fills only that list.
    auto e = Event("{ areas = { complete = { 'well' } } }");
    EXPECT_EQ(Of(e->m_areasToComplete), Names{"well"});
    EXPECT_TRUE(e->m_areasToActivate.empty());
    EXPECT_TRUE(e->m_areasToMakeVisible.empty());
    EXPECT_TRUE(e->m_areasToDeactivate.empty());
}

TEST_F(EventTest, ElementsAsTextInTraversalOrder)
{
    // Numbers become text: 3 gives "3", 2.5 gives "2.5" and 1e20 gives "1e+20". The eleven
    // inventory items show that elements are read in array order, so the tenth and eleventh do not
    // jump ahead of the second.
    auto e = Event("{ layerstoactivate = { 3, 5, 2.5, 1e20 },"
                   "  animations = { 'a', {}, true, 'b' },"
                   "  inventory = { 'x', 'y', 'z', 'w', 'v', 'u', 't', 's', 'r', 'q', 'p' } }");
    EXPECT_EQ(Of(e->m_layersToActivate), (Names{"3", "5", "2.5", "1e+20"}));
    // A table or a boolean keeps its place as "".
    EXPECT_EQ(Of(e->m_animations), (Names{"a", "", "", "b"}));
    EXPECT_EQ(Of(e->m_inventory), (Names{"x", "y", "z", "w", "v", "u", "t", "s", "r", "q", "p"}));
}

// Passing a null table gives an event with empty strings and empty lists.
TEST_F(EventTest, AnEntryThatIsNotATable)
{
    GameplayEvent e(nullptr);
    EXPECT_EQ(std::string(e.m_name.c_str()), "");
    EXPECT_TRUE(e.m_animations.empty());
}

}  // namespace
