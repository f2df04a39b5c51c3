// The play screen's glue over a stand-in screen with a real display: the
// click states each callback leaves (the busy state alone ended by a fade-in,
// an animation's state kept by the fade back), the journal puzzle after the
// fade back only when nothing is pending and every part is found, a
// minigame started through its double (and none when there is none), and a
// completed inventory's way from hovering into the journal. Also the
// minigame seam itself: the doubles built by a minigame script and the
// journal's two views.
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/cursoroverlay.h"
#include "game/play/gameplay.h"
#include "game/play/gameplayglue.h"
#include "game/play/gameplayjournalhud.h"
#include "game/playerdata.h"
#include "tests/game/play/ewhud_fixture.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/texture.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "tests/support/locationfixture.h"
#include "tests/support/minigamedouble.h"
#include "tests/support/errorlog.h"

namespace {

using ewhudtest::EWHudTest;
using minigametest::MinigameDouble;
using minigametest::MinigameJournalDouble;

// The members and operations of the play screen that the glue uses.
struct Screen {
    unsigned int m_state = 0;
    EWGameplayHud* m_hud = nullptr;
    GameplayInventory* m_equippedInventory = nullptr;
    GameplayInventory* m_hoverInventory = nullptr;
    // The context is this Screen's own address, so when an inventory's flight ends, the static
    // trampoline below reaches this same object and not a copy.
    Callback m_inventoryToJournalCallback{this, &Screen::CallbackInventoryToJournalCompleted};
    str m_pendingEvent;
    bool m_hudScroll = false;
    bool m_showAreas = false;
    CursorOverlayController* m_cursorOverlay = nullptr;
    Minigame* m_activeMinigame = nullptr;

    Minigame* GetActiveMinigame() const { return m_activeMinigame; }
    // Ignores its flag and only counts, so each test can check how many saves a callback asked
    // for.
    void UpdateSavedGameData(bool) { ++saves; }
    void SetDefaultCursor() { ++defaultCursors; }
    // Always reports success and counts the request, so the tests can see whether the glue decided
    // to open the journal puzzle.
    bool ShowJournalMinigame()
    {
        ++journalMinigames;
        return true;
    }
    // The Callback hands back the untyped context; casting it to Screen routes the arrival into
    // the glue exactly as the real screen's callback would.
    static void CallbackInventoryToJournalCompleted(void* context, TM_Transform* transform)
    {
        gameplayglue::InventoryToJournalCompleted(*static_cast<Screen*>(context), transform);
    }

    int saves = 0;
    int defaultCursors = 0;
    int journalMinigames = 0;
};

// Each case sets a start state, runs one glue callback, and checks the state, the display's
// enabled flag and the save count it leaves. For example, "hint done" goes from 4 to 0, enables
// the display and saves once.
TEST_F(EWHudTest, TheCallbacksLeaveTheClickStateTheyShould)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        struct Case {
            char const* name;
            std::function<void(Screen&)> run;
            unsigned int from, to;
            bool hudEnabled;  // what the display is left with (it starts disabled)
            int saves;
        } const cases[] = {
            {"hint intro", [](Screen& s) { gameplayglue::HintHudIntroAnimate(s); }, 7, 6, false, 0},
            {"unequip", [](Screen& s) { gameplayglue::UnequipCompleted(s); }, 2, 0, true, 0},
            {"click lock over", [](Screen& s) { gameplayglue::CrazyClickComplete(s); }, 12, 0, true, 0},
            {"hint done", [](Screen& s) { gameplayglue::HintComplete(s); }, 4, 0, true, 1},
            {"minigame ready", [](Screen& s) { gameplayglue::ReadyToShowMinigame(s); }, 2, 5, false, 0},
        };
        for (Case const& c : cases) {
            Screen screen;
            screen.m_hud = hud;
            screen.m_state = c.from;
            // One display is shared by every case, so it is disabled before each one; the flag
            // then shows only what that case's callback did.
            hud->EnableHud(false);
            c.run(screen);
            EXPECT_EQ(screen.m_state, c.to) << c.name;
            EXPECT_EQ(hud->m_hudEnabled, c.hudEnabled) << c.name;
            EXPECT_EQ(screen.saves, c.saves) << c.name;
        }

        // Here the screen has no display at all. Unequipping still clears the equipped inventory,
        // a finished hint still restores the default cursor, and a finished item animation still
        // ends the scroll.
        std::unique_ptr<EWGameplayInventory> ring = Inventory("ring");
        Screen screen;
        screen.m_equippedInventory = ring.get();
        gameplayglue::UnequipCompleted(screen);  // no display: the rest still happens
        EXPECT_EQ(screen.m_equippedInventory, nullptr);
        gameplayglue::HintComplete(screen);
        EXPECT_EQ(screen.defaultCursors, 1);
        screen.m_hudScroll = true;
        gameplayglue::HudItemAnimateComplete(screen);
        EXPECT_FALSE(screen.m_hudScroll);
    });
}

TEST_F(EWHudTest, OnlyTheBusyStateEndsWhenAnInventoryHasFadedIn)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        // Every state from 0 to 12 is tried. Only 2, the busy state, falls back to 0, and each one
        // asks for exactly one save.
        for (unsigned int state = 0; state <= 12; ++state) {
            Screen screen;
            screen.m_hud = hud;
            screen.m_state = state;
            gameplayglue::HudInventoryFadeinCompleted(screen);
            EXPECT_EQ(screen.m_state, state == 2 ? 0u : state) << state;
            EXPECT_EQ(screen.saves, 1) << state;
        }
    });
}

TEST_F(EWHudTest, TheFadeBackKeepsAnAnimationAndOpensTheJournalOnlyWhenAllIsFound)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        struct Case {
            unsigned int from;
            char const* pending;
            unsigned int found, total;
            unsigned int to;
            bool journal;
        } const cases[] = {
            {11, "", 7, 7, 11, true},  {11, "lanternused", 7, 7, 11, false},
            {0, "", 6, 7, 0, false},   {3, "", 7, 7, 0, true},
            {2, "togarden", 6, 7, 0, false},
        };
        for (Case const& c : cases) {
            Screen screen;
            screen.m_hud = hud;
            screen.m_state = c.from;
            screen.m_pendingEvent = str(c.pending);
            // The total is set before the found count so the display compares the new count
            // against this case's total.
            hud->m_totalItemParts = c.total;
            hud->SetNumberOfItemPartsFound(c.found);
            gameplayglue::FadeReturnCompleted(screen);
            EXPECT_EQ(screen.m_state, c.to) << c.from << " " << c.pending;
            // Every fade back turns the area display on and saves once, whatever the state or
            // pending event.
            EXPECT_TRUE(screen.m_showAreas);
            EXPECT_EQ(screen.saves, 1);
            EXPECT_EQ(screen.journalMinigames, c.journal ? 1 : 0) << c.from << " " << c.pending;
        }
        // Without a display nothing counts as all found.
        Screen bare;
        gameplayglue::FadeReturnCompleted(bare);
        EXPECT_EQ(bare.journalMinigames, 0);
    });
}

TEST_F(EWHudTest, TheMinigameReadyStartsTheActiveOneAndNoOther)
{
    harness->Run([](GameHarness&) {
        // The doubles are registered before any minigame script runs; otherwise the scripts would
        // not build the test doubles that record calls.
        minigametest::RegisterMinigameDoubles();
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        // The display's modal is taken here so that both minigames, which the scripts create
        // afterwards, can be found beneath it by name.
        TWindow* modal = Manager()->GetTopModalWindow();
        Lua(minigametest::MinigameScript("safe").c_str());
        Lua(minigametest::MinigameScript("bomb").c_str());
        MinigameDouble* safe = minigametest::FindMinigameDouble(modal, "safe");
        MinigameDouble* bomb = minigametest::FindMinigameDouble(modal, "bomb");
        ASSERT_NE(safe, nullptr);
        ASSERT_NE(bomb, nullptr);

        Screen screen;
        screen.m_hud = hud;
        screen.m_activeMinigame = bomb;
        gameplayglue::ReadyToShowMinigame(screen);
        EXPECT_EQ(bomb->m_calls, std::vector<std::string>{"StartMinigame"});
        EXPECT_TRUE(safe->m_calls.empty());
        // Starting a minigame records one StartMinigame call on it and puts it into its entering
        // state; the inactive "safe" records nothing.
        EXPECT_EQ(bomb->m_state, static_cast<unsigned int>(kMinigameEntering));

        // None active (left out at load): the state is the minigame's all the
        // same, and nothing is started.
        Screen none;
        none.m_hud = hud;
        gameplayglue::ReadyToShowMinigame(none);
        // State 5 is the same state the "minigame ready" case in the click-state table reaches.
        EXPECT_EQ(none.m_state, 5u);
        EXPECT_FALSE(hud->m_hudEnabled);
        EXPECT_TRUE(safe->m_calls.empty());
    });
}

TEST_F(EWHudTest, AHoveringInventoryFliesIntoTheJournalAndFreesTheScreen)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        // The unlock flag is cleared first, so reading 1 after the flight proves that the
        // journal's arrival set it.
        PlayerData::m_instance->m_journalUnlocked = 0;
        std::unique_ptr<EWGameplayInventory> journal = Inventory(EWGameplayHud::kJournalInventory);
        // The journal inventory is added to the display's list so the display can send it to hover
        // and then fly it into the journal.
        hud->m_inventories.push_back(journal.get());

        Screen screen;
        screen.m_hud = hud;
        screen.m_state = 1;
        hud->SendInventoryToHover(journal.get(), TVec2(400, 300));
        screen.m_hoverInventory = journal.get();
        // The hover is left to run for 200 ms before the dialog's pre-hide picks it up.
        Run(200);
        // The hovering journal becomes the equipped inventory and the display's journal inventory.
        // Its flight then ends through m_inventoryToJournalCallback.
        gameplayglue::DialogPreHide(screen);
        EXPECT_EQ(screen.m_hoverInventory, nullptr);
        EXPECT_EQ(screen.m_equippedInventory, journal.get());
        EXPECT_EQ(hud->m_journalInventory, journal.get());
        Run(400);  // the flight's end calls the screen's journal Callback
        EXPECT_EQ(screen.m_state, 0u);
        EXPECT_EQ(screen.m_equippedInventory, nullptr);
        EXPECT_EQ(screen.saves, 1);
        EXPECT_TRUE(hud->m_journal->m_active);
        EXPECT_EQ(PlayerData::m_instance->m_journalUnlocked, 1);
        EXPECT_EQ(hud->m_journalInventory, nullptr);

        // No hover inventory: reported, nothing flies, the screen is freed by
        // nobody's arrival and the arrival on its own is harmless.
        Screen empty;
        empty.m_hud = hud;
        // The "Invalid params" report is written to stderr, so stderr is captured around the call
        // to look for it.
        testing::internal::CaptureStderr();
        gameplayglue::DialogPreHide(empty);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid params"), std::string::npos);
        EXPECT_EQ(empty.m_equippedInventory, nullptr);
        // An arrival with no transform and nothing in flight still leaves the screen at state 0.
        gameplayglue::InventoryToJournalCompleted(empty, nullptr);
        EXPECT_EQ(empty.m_state, 0u);
    });
}

TEST_F(EWHudTest, TheDoublesAreMadeByAMinigameScriptAndTheJournalHasTwoViews)
{
    harness->Run([](GameHarness&) {
        minigametest::RegisterMinigameDoubles();
        Lua("PushModal('screen')");
        TWindow* modal = Manager()->GetTopModalWindow();
        // The second argument makes the script build the journal double rather than a plain
        // minigame double.
        Lua(minigametest::MinigameScript("journal", true).c_str());
        TWindow* found = modal->GetChildWindow(str("journal"), -1);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->IsKindOf(MinigameJournal::ClassId()));
        EXPECT_NE(dynamic_cast<Minigame*>(found), nullptr);
        MinigameJournalDouble* journal = minigametest::FindJournalDouble(modal);
        ASSERT_NE(journal, nullptr);
        // The plain-minigame finder skips the journal double, so each finder returns only its own
        // kind.
        EXPECT_EQ(minigametest::FindMinigameDouble(modal, "journal"), nullptr);

        // A dialog start with two entries and a played time puts the journal into book mode with a
        // fade on completion.
        journal->StartDialog({}, {}, {str("first entry"), str("second entry")}, 3723000);
        EXPECT_TRUE(journal->m_bookMode);
        EXPECT_TRUE(journal->m_fadeOnComplete);
        EXPECT_EQ(journal->m_journalEntries.size(), 2u);
        EXPECT_EQ(journal->m_timePlayed, 3723000);
        EXPECT_TRUE(journal->CreateTextures());
        journal->StartMinigame();
        EXPECT_FALSE(journal->m_bookMode);
        journal->Pause();
        journal->Resume();
        // StartMinigame appears twice: StartDialog records one itself, and the explicit call
        // records the second. CreateTextures is not recorded.
        EXPECT_EQ(journal->m_calls, (std::vector<std::string>{"StartMinigame", "StartMinigame", "Pause", "Resume"}));
        EXPECT_FALSE(journal->m_paused);

        // A dialog asked for without the screen's hook goes nowhere.
        Lua(minigametest::MinigameScript("bomb").c_str());
        MinigameDouble* bomb = minigametest::FindMinigameDouble(modal, "bomb");
        ASSERT_NE(bomb, nullptr);
        // With no dialog hook set, ShowDialog returns false and shows nothing.
        EXPECT_FALSE(bomb->ShowDialog(str("bombintro")));
        struct Hook {
            std::vector<std::string> shown;
            // The hook records the dialog's name and calls the completion at once, so the dialog
            // counts as closed before ShowDialog returns.
            static void Show(void* context, str const& name, Callback* done)
            {
                static_cast<Hook*>(context)->shown.push_back(name.c_str());
                done->Call(nullptr);
            }
        } hook;
        MinigameDialogCallback record{&hook, &Hook::Show};
        bomb->m_dialogHook = &record;
        EXPECT_TRUE(bomb->ShowDialog(str("bombintro")));
        EXPECT_EQ(hook.shown, std::vector<std::string>{"bombintro"});
        EXPECT_EQ(bomb->m_dialogsClosed, 1);
        // Even though the dialog has already closed, the minigame is left in its dialog state.
        EXPECT_EQ(bomb->m_state, static_cast<unsigned int>(kMinigameDialog));
    });
}

}  // namespace

namespace {

using locationtest::LocationOptions;
using locationtest::LocationShape;

// The fixture location as a private script state reads it.
class LocationFixtureTest : public EWHudTest {
protected:
    // The fixture files are written under root/assets. Every test here writes them before
    // harness->Run, which is where they are loaded.
    void Write(LocationOptions const& options) { locationtest::WriteLocation(root / "assets", options); }
    static std::unique_ptr<TScript> Load(int location = 3)
    {
        // Each load uses a fresh script state, so globals from earlier loads cannot leak into what
        // is read here.
        auto script = std::make_unique<TScript>(nullptr);
        EXPECT_TRUE(script->RunScript(str(("scripts/locations/" + std::to_string(location) + ".lua").c_str())));
        return script;
    }
    static int Size(TScript& script, char const* global)
    {
        std::unique_ptr<TLuaTable> table(script.GetGlobalTable(str(global)));
        // -1 tells a missing global apart from a present but empty table, which gives 0.
        return table ? table->GetSize() : -1;
    }
    // The play screen's description evaluated with stand-ins that keep the
    // tables: gStyle is the screen's, gHud the display's.
    static std::unique_ptr<TScript> Describe(LocationOptions const& options)
    {
        auto script = std::make_unique<TScript>(nullptr);
        EXPECT_EQ(script->DoLuaString(str("function MakeDialog(t) end\n"
                                          "function Gameplay(t) gStyle = t return t end\n"
                                          "function GameplayHud(t) gHud = t return t end\n")),
                  0);
        EXPECT_EQ(script->DoLuaString(str(locationtest::GameplayDescription(options).c_str())), 0);
        return script;
    }
};

TEST_F(LocationFixtureTest, TheLocationHasItsShapeAndEachOmissionTakesOneKey)
{
    // Default options write location 3, the one Load reads when given no argument.
    Write({});
    harness->Run([this](GameHarness&) {
        std::unique_ptr<TScript> script = Load();
        EXPECT_EQ(Size(*script, "scenes"), LocationShape::kSceneCount);
        // The scene names are listed in the same order as LocationShape::kItemCounts, which is
        // indexed by i.
        char const* const scenes[] = {"hall", "cellar", "attic"};
        for (int i = 0; i < LocationShape::kSceneCount; ++i) {
            std::unique_ptr<TLuaTable> scene(script->GetGlobalTable(str(scenes[i])));
            ASSERT_NE(scene, nullptr) << scenes[i];
            std::unique_ptr<TLuaTable> items(scene->GetTable("items"));
            EXPECT_EQ(items ? items->GetSize() : -1, LocationShape::kItemCounts[i]) << scenes[i];
        }
        EXPECT_EQ(Size(*script, "inventory"), LocationShape::kInventoryCount);
        EXPECT_EQ(Size(*script, "events"), static_cast<int>(LocationShape::EventNames().size()));
        EXPECT_EQ(Size(*script, "animations"), LocationShape::kAnimationCount);
        EXPECT_EQ(Size(*script, "soundeffects"), LocationShape::kSoundEffectCount);
        EXPECT_EQ(Size(*script, "minigames"), 2);
        EXPECT_EQ(script->GetGlobalString(str("active_scene")), str("hall"));
        EXPECT_EQ(script->GetGlobalString(str("initial_event")), str("start"));

        // Every image the location names loads.
        for (LocationShape::Spot const& spot : LocationShape::Spots())
            EXPECT_NE(TAnimatedTexture::Get(str(spot.image.c_str()), str(), str()), nullptr) << spot.name;
        EXPECT_NE(TTexture::Get(str("loc/items/key1_mask"), 0), nullptr);

        std::unique_ptr<TScript> style = Describe({});
        std::unique_ptr<TLuaTable> playlist(style->GetGlobalTable(str("gStyle")));
        ASSERT_NE(playlist, nullptr);
        // The playlist check reads the location's own entry; with default options that entry is
        // location03.
        EXPECT_EQ(style->DoLuaString(str("gHasEntry = gStyle.playlist.location03 ~= nil and 1 or 0")), 0);
        EXPECT_EQ(style->GetGlobalNumber(str("gHasEntry")), 1);
        EXPECT_EQ(style->DoLuaString(str("gHasHud = gHud.name == 'hud' and gHud.hint ~= nil and 1 or 0")), 0);
        EXPECT_EQ(style->GetGlobalNumber(str("gHasHud")), 1);
    });
}

TEST_F(LocationFixtureTest, AnOmittedKeyIsTheOnlyOneMissing)
{
    LocationOptions script;
    script.location = 4;
    // Only the "events" global is dropped from location 4's script. The loop below checks that the
    // other globals survive, each at a size of 0 or more.
    script.omitScriptGlobal = "events";
    Write(script);
    harness->Run([](GameHarness&) {
        std::unique_ptr<TScript> loaded = Load(4);
        EXPECT_EQ(Size(*loaded, "events"), -1);
        for (char const* kept : {"inventory", "scenes", "dialogs", "animations", "minigames", "soundeffects"})
            EXPECT_GE(Size(*loaded, kept), 0) << kept;

        struct Case {
            char const* omit;
            char const* check;  // Lua true when the key is gone as it should be
        } const cases[] = {
            {"cursors", "gStyle.cursors == nil and gStyle.modifiers ~= nil"},
            {"hintpenalty", "gStyle.hintpenalty == nil and gStyle.crazyclick ~= nil"},
            {"location", "gStyle.playlist ~= nil and gStyle.playlist.location04 == nil"},
            {"hud", "gHud == nil and gStyle.modifiers ~= nil"},
        };
        for (Case const& c : cases) {
            LocationOptions options;
            options.location = 4;
            options.omitStyleKey = c.omit;
            std::unique_ptr<TScript> style = Describe(options);
            // The check is wrapped as "gOk = (check) and 1 or 0", turning the Lua truth value into
            // a number the test can read.
            EXPECT_EQ(style->DoLuaString(str((std::string("gOk = (") + c.check + ") and 1 or 0").c_str())), 0);
            EXPECT_EQ(style->GetGlobalNumber(str("gOk")), 1) << c.omit;
        }
    });
}

}  // namespace

namespace {

// The fixture through the real loader: nothing reported, everything built.
TEST_F(LocationFixtureTest, ThePlayScreenLoadsItWithoutAReport)
{
    Write({});
    // Less the event the events' tests keep to name a layer that is not
    // there, which the load check reports.
    std::ofstream(root / "assets" / "scripts" / "locations" / "3.lua", std::ios::app)
        << "\nfor i, e in ipairs(events) do if e.name == 'broken' then table.remove(events, i) end end\n";
    harness->Run([](GameHarness&) {
        minigametest::RegisterMinigameDoubles();
        PlayerData::m_instance->m_location = 2;
        // The modal is named "playtest", the same name the visit fixture's Close pops.
        Lua("PushModal('playtest')");
        // The window is sized before the description runs, so the screen is built inside an 800 by
        // 600 modal.
        Manager()->GetTopModalWindow()->SetWindowSize(800, 600);
        // Only the log written while the description runs is captured. Any line with "ERROR" in it
        // fails the test and is printed.
        std::string const err = testsupport::ErrorLogOf([&] { Lua(locationtest::GameplayDescription().c_str()); });
        EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
        TWindow* window = Manager()->GetTopModalWindow()->GetChildWindow(str("gameplay"), -1);
        ASSERT_NE(window, nullptr);
        // The class check comes before the static_cast, which is what makes the downcast valid.
        ASSERT_TRUE(window->IsKindOf(Gameplay::ClassId()));
        auto* screen = static_cast<Gameplay*>(window);
        EXPECT_FALSE(screen->IsBroken());
        ASSERT_NE(screen->m_hud, nullptr);
        EXPECT_EQ(screen->m_hud->m_totalItemParts, static_cast<unsigned int>(LocationShape::kTotalItems));
        EXPECT_EQ(screen->m_scenes.size(), static_cast<size_t>(LocationShape::kSceneCount));
        // Every event but the one taken out above.
        EXPECT_EQ(screen->m_events.size(), LocationShape::EventNames().size() - 1);
        EXPECT_EQ(screen->m_animations.size(), static_cast<size_t>(LocationShape::kAnimationCount));
        EXPECT_EQ(screen->m_inventories.size(), static_cast<size_t>(LocationShape::kInventoryCount));
        EXPECT_NE(minigametest::FindMinigameDouble(screen, "safe"), nullptr);
        // The screen's journal has to be the journal double that the registered doubles built, not
        // some other window.
        EXPECT_EQ(screen->m_journal, minigametest::FindJournalDouble(screen));
    });
}

}  // namespace
