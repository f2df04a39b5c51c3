// The fixture of the demo's end-to-end location tests: the real program
// over the staged assets (offscreen, fake clock, openal-soft's wave driver
// capturing the sound), and the steps a player takes, found from the
// location script and the objects' masks. The game opens straight into a
// location (StartAt: location 1 unless a test chooses another). Screenshots
// of each stage are kept in the build folder (e2e-location/).
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplayhud.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaytutorial.h"
#include "framework/audio/audiomanager.h"
#include "game/play/gameplayhint.h"
#include "game/play/gameplayjournalhud.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/gameplay.h"
#include "game/minigames/minigamealchemy.h"
#include "game/minigames/minigamebomb.h"
#include "game/minigames/minigamechest.h"
#include "game/minigames/minigamegears.h"
#include "game/minigames/minigamegridcircuit.h"
#include "game/minigames/minigamejadecoin.h"
#include "game/minigames/minigamejar.h"
#include "game/minigames/minigamejigsaw.h"
#include "game/minigames/minigamemahjong.h"
#include "game/minigames/minigamemeditate.h"
#include "game/minigames/minigamepuzzleslide.h"
#include "game/minigames/minigamesafe.h"
#include "game/minigames/minigamespyglass.h"
#include "game/minigames/minigametangram.h"
#include "game/minigames/minigametutorial.h"
#include "framework/core/settings.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/tooltip.h"
#include "game/playerdata.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/imagefile.h"
#include "nblib/render/textsprite.h"
#include "nblib/store/hiscore.h"
#include "nblib/store/prefs.h"
#include "nblib/script/script.h"
#include "nblib/sound/datasource.h"
#include "nblib/sound/soundbackend.h"
#include "nblib/sound/soundmanager.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/text.h"
#include "nblib/window/windowscriptlink.h"
#include "nblib/window/windowmanager.h"
#include "tests/framework/audio/audio_wave_fixture.h"
#include "tests/game/game_fixture.h"
#include "tests/support/gameharness.h"
#include "tests/support/wavedriver.h"

namespace locationplay {

namespace fs = std::filesystem;
namespace fs = std::filesystem;

// An object of the location as its script placed it: an item or an area,
// where it stands and the picture whose mask takes its clicks.
struct Spot {
    std::string scene, mask;
    float x = 0, y = 0;
};

// The screen point of the opaque mask pixel nearest the mask's centre: the
// mask is one frame in size, centred on the object's position.
inline TPoint MaskPoint(Spot const& spot)
{
    std::string const file = spot.mask + ".png";
    unsigned char* pixels = nullptr;
    int w = 0, h = 0, side = 0, alpha = 0;
    if (!EzPngLoadImage(file.c_str(), &pixels, &w, &h, &side, nullptr, &alpha)) {
        ADD_FAILURE() << "no mask " << file;
        return TPoint{static_cast<int>(spot.x), static_cast<int>(spot.y)};
    }
    int best = -1, bx = 0, by = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (pixels[(y * side + x) * 4 + 3] < 128)
                continue;
            int const d = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2);
            if (best < 0 || d < best) {
                best = d;
                bx = x;
                by = y;
            }
        }
    EzPngFreeImage(pixels);
    EXPECT_GE(best, 0) << file << " has no opaque pixel";
    return TPoint{static_cast<int>(spot.x) - w / 2 + bx, static_cast<int>(spot.y) - h / 2 + by};
}

class LocationPlay : public gametest::GameTest {
protected:
    LocationPlay()
    {
        shots = fs::path(NB_BIN_DIR).parent_path() / "e2e-location";
        fs::create_directories(shots);
        char pattern[] = "/tmp/nbe2eXXXXXX";
        work = mkdtemp(pattern);
        capture = work / "capture.wav";
        // The wave driver writes everything played to one file.
        std::string const conf = testsupport::WriteWaveConfig(work, capture.string(), "wave", false);
        // The game over the staged demo, not the fixture's own assets (the
        // fixture's harness goes first: its end gives the clock back).
        harness.reset();
        harness = std::make_unique<GameHarness>(fs::path(NB_BIN_DIR));
        // After the harness, which chooses the null driver.
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        StartAt(1);
    }
    ~LocationPlay() override
    {
        unsetenv("EMBERWICK_LOCATION");
        std::error_code ec;
        fs::remove_all(work, ec);
    }

    // Where the game opens: straight into location N, past the splash and
    // the menu (the development switch), continuing the profile's game when
    // it stands half played there and from the location's start otherwise.
    // Location 1 unless a test asks before it runs the game; 0 opens the
    // game as a player starts it, on the splash.
    static void StartAt(int location)
    {
        if (location > 0)
            setenv("EMBERWICK_LOCATION", std::to_string(location).c_str(), 1);
        else
            unsetenv("EMBERWICK_LOCATION");
    }

    static Gameplay* Screen()
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        TWindow* w = top ? top->GetChildWindow(str("playscreen"), -1) : nullptr;
        return w && w->IsKindOf(Gameplay::ClassId()) ? static_cast<Gameplay*>(w) : nullptr;
    }
    static GameplayItem* Item(char const* name)
    {
        for (auto const& scene : Screen()->m_scenes)
            if (GameplayItem* item = scene->GetItem(str(name)))
                return item;
        return nullptr;
    }
    static GameplayArea* Area(char const* name)
    {
        for (auto const& scene : Screen()->m_scenes)
            if (GameplayArea* area = scene->GetArea(str(name)))
                return area;
        return nullptr;
    }
    static std::string SceneName()
    {
        Gameplay* screen = Screen();
        return screen && screen->m_currentScene ? screen->m_currentScene->m_name.c_str() : "";
    }
    // An item or area of the location, where the script placed it.
    static Spot SpotOf(char const* name)
    {
        for (auto const& scene : Screen()->m_scenes) {
            if (GameplayItem* item = scene->GetItem(str(name)))
                return {scene->m_name.c_str(), std::string((item->m_imageName + item->m_maskSuffix).c_str()),
                        item->m_transform->GetX(), item->m_transform->GetY()};
            if (GameplayArea* area = scene->GetArea(str(name)))
                return {scene->m_name.c_str(), std::string((area->m_image + area->m_imageMask).c_str()),
                        area->m_position.x, area->m_position.y};
        }
        ADD_FAILURE() << "no object " << name;
        return {};
    }
    static GameplayInventory* Inventory(char const* name) { return Screen()->GetInventory(str(name)); }
    static TPoint Centre(TRect const& r) { return TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    static TPoint HomeOf(GameplayInventory* inventory)
    {
        return TPoint{static_cast<int>(inventory->m_homePosition.x), static_cast<int>(inventory->m_homePosition.y)};
    }
    static std::string TutorialShown()
    {
        Gameplay* screen = Screen();
        GameplayTutorial* tip = screen && screen->m_tutorials ? screen->m_tutorials->GetCurrent() : nullptr;
        return tip && screen->m_state == Gameplay::kStateTutorial ? tip->GetName().c_str() : "";
    }

    void Click(GameHarness& game, TPoint p)
    {
        game.MoveTo(p.x, p.y);
        game.Step(2);
        game.ClickAt(p.x, p.y);
        game.Step(3);
    }
    // Clicks the middle of a window of the top modal, found by name; within
    // a window of it when given (every minigame has its own "exit").
    void ClickWindow(GameHarness& game, char const* name, TWindow* within = nullptr)
    {
        TWindow* root = within ? within : Manager()->GetTopModalWindow();
        TWindow* window = root ? root->GetChildWindow(str(name), -1) : nullptr;
        ASSERT_NE(window, nullptr) << name;
        ClickWindow(game, window);
    }
    // Clicks the middle of the window: for buttons whose names every
    // minigame of the location repeats ("exit", "tutorialskipok").
    void ClickWindow(GameHarness& game, TWindow* window)
    {
        ASSERT_NE(window, nullptr);
        TRect onScreen;
        window->GetWindowRect(&onScreen);
        Click(game, Centre(onScreen));
    }
    static std::string TopName()
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        return top ? top->GetName().c_str() : "";
    }
    void ClickSpot(GameHarness& game, char const* name) { Click(game, MaskPoint(SpotOf(name))); }
    // Clicks in the bar the first object of the screen in play that is
    // whole (complete) or still missing parts.
    void ClickInventory(GameHarness& game, Gameplay* screen, bool complete)
    {
        for (auto const& inventory : screen->m_inventories)
            if (inventory->IsComplete() == complete && (inventory->m_flags & GameplayInventory::kActive)) {
                Click(game, HomeOf(inventory.get()));
                return;
            }
    }

    // Answers the tip on screen as a player would: what it points at is
    // clicked. The names of what to click come from the location.
    void AnswerTutorial(GameHarness& game, std::string const& tip)
    {
        // A tip still up after a click that did not answer it is answered
        // again, and counted once.
        bool const first = tipsAnswered.empty() || tipsAnswered.back() != tip;
        if (first)
            tipsAnswered.push_back(tip);
        Gameplay* screen = Screen();
        game.Step(30);  // the tip fades in and is read
        if (first) {
            Shot(game, ("tip-" + tip + ".png").c_str());
            // Each arrow points at something, never at the window's corner,
            // and the tip to pick an object up comes before it is carried.
            TPoint const arrow = screen->m_tutorials->GetCurrentArrowPosition();
            EXPECT_FALSE(arrow.x < 60 && arrow.y < 60) << tip;
            EXPECT_TRUE(tip != "tutorial_inventory" || !screen->m_equippedInventory);
        }
        // The first two tips wait for names of location 1; elsewhere any
        // item in play, any exit in play answers them.
        if (tip == "tutorial_item") {
            if (Item("item_hammer_2")) {
                ClickSpot(game, "item_hammer_2");
            } else {
                for (auto const& item : screen->m_currentScene->m_items)
                    if (item->IsActive() && !item->IsFound()) {
                        ClickSpot(game, item->m_name.c_str());
                        break;
                    }
            }
        } else if (tip == "tutorial_portal") {
            if (Area("area_grampsoffice")) {
                ClickSpot(game, "area_grampsoffice");
            } else {
                for (auto const& area : screen->m_currentScene->m_areas)
                    if (!ExitTo(area.get()).empty()) {
                        ClickSpot(game, area->m_name.c_str());
                        break;
                    }
            }
        } else if (tip == "tutorial_inventory") {
            ClickInventory(game, screen, true);
        } else if (tip == "tutorial_itemonarea") {
            for (auto const& area : screen->m_currentScene->m_areas)
                if (screen->m_equippedInventory && area->HasEventForInventory(screen->m_equippedInventory->m_name)) {
                    ClickSpot(game, area->m_name.c_str());
                    break;
                }
        } else if (tip == "tutorial_hintjewel") {
            Click(game, Centre(screen->m_hud->m_hint->m_bounds));
        } else if (tip == "tutorial_hintselect") {
            ClickInventory(game, screen, false);
        } else if (tip == "tutorial_journal") {
            ReadJournal(game);
        } else {
            ADD_FAILURE() << "an unexpected tip " << tip;
        }
    }

    // The journal button opens the book over the scene; a click beside the
    // book closes it, and it flies back into the button. Returns what its
    // right-hand page said (on the location's own page, the goals).
    std::string ReadJournal(GameHarness& game)
    {
        TVec2 const button = Screen()->m_hud->m_journal->m_position;
        Click(game, TPoint{static_cast<int>(button.x), static_cast<int>(button.y)});
        if (!Screen() || !Screen()->m_journal) {
            ADD_FAILURE() << "no journal over the play screen: " << TopName();
            return {};
        }
        MinigameJournal* journal = Screen()->m_journal;
        for (int i = 0; i < 200 && journal->m_state != kMinigamePlaying; ++i)
            game.Step(1);
        EXPECT_EQ(Screen()->m_state, Gameplay::kStateJournalDialog);
        EXPECT_TRUE(journal->m_bookMode);
        game.Step(10);
        Shot(game, "journal-book.png");
        journalRead = true;
        std::string const rightPage = journal->m_rightText->GetText().c_str();
        Click(game, TPoint{400, 570});
        for (int i = 0; i < 200 && journal->m_state != kMinigameDone; ++i)
            game.Step(1);
        EXPECT_EQ(journal->m_state, kMinigameDone);
        return rightPage;
    }

    // The torn page at the end, put together as a player would: each loose
    // piece, topmost first, clicked up and clicked down on its slot; the
    // keeper's words before and after are read and clicked away.
    void PlayJournalPuzzle(GameHarness& game, MinigameJournal* journal, int* reading)
    {
        if (journal->m_state == kMinigameDialog) {
            if (++*reading >= 40) {
                *reading = 0;
                Click(game, TPoint{400, 300});
            } else {
                game.Step(1);
            }
            return;
        }
        if (journal->m_state != kMinigamePlaying || journal->m_slideState != 1 || journal->m_completed) {
            game.Step(1);
            return;
        }
        if (!puzzleShot) {
            puzzleShot = true;
            Shot(game, "journal-puzzle.png");
        }
        for (auto it = journal->m_pieces.rbegin(); it != journal->m_pieces.rend(); ++it) {
            MinigameJigsawPiece* piece = it->get();
            if (piece->m_inSlot)
                continue;
            for (auto const& slot : journal->m_slots) {
                if (!slot->IsCorrectPiece(piece))
                    continue;
                TPoint const from{static_cast<int>(piece->m_transform.GetX()),
                                  static_cast<int>(piece->m_transform.GetY())};
                TVec2 const to = slot->Position();
                Click(game, from);
                game.MoveTo(static_cast<int>(to.x), static_cast<int>(to.y));
                game.Step(4);
                Click(game, TPoint{static_cast<int>(to.x), static_cast<int>(to.y)});
                game.Step(30);
                ++piecesPlaced;
                return;
            }
        }
        game.Step(1);
    }

    // Waits for the hint jar (or its tip) and takes one hint on the first
    // object still to complete.
    void TakeHint(GameHarness& game)
    {
        bool hinted = false;
        for (int i = 0; i < 4000 && !hinted; ++i) {
            Gameplay* screen = Screen();
            ASSERT_NE(screen, nullptr);
            std::string const tip = TutorialShown();
            if (!tip.empty()) {
                AnswerTutorial(game, tip);
            } else if (screen->m_state == Gameplay::kStatePlay && screen->m_hud->m_hint->m_state >= 3) {
                Click(game, Centre(screen->m_hud->m_hint->m_bounds));
                game.Step(60);
                if (TutorialShown().empty() && Screen()->m_state == Gameplay::kStateChooseHint)
                    ClickInventory(game, Screen(), false);
            } else {
                game.Step(1);
            }
            for (int j = 0; j < 10 && Screen(); ++j) {
                hinted = hinted || Screen()->m_state == Gameplay::kStateHint || Screen()->m_destinationShown;
                game.Step(1);
            }
        }
        ASSERT_TRUE(hinted) << "a hint was shown";
        for (int i = 0; i < 400 && !Screen()->m_destinationShown; ++i)
            game.Step(1);
        // The bar back in place, the sparks shine on the item.
        ASSERT_TRUE(Settle(game));
        game.Step(30);
        TPoint const item{static_cast<int>(Screen()->m_hintTransform->GetX()),
                          static_cast<int>(Screen()->m_hintTransform->GetY())};
        Shot(game, "05-hint.png");
        int const sparks = BrightAround(game, item, 30, 200);
        // A click anywhere ends the hint; its sparks burn out.
        Click(game, TPoint{400, 100});
        ASSERT_TRUE(Settle(game));
        game.Step(90);
        EXPECT_FALSE(Screen()->m_destinationShown);
        EXPECT_GT(sparks, BrightAround(game, item, 30, 200) + 8) << "sparks on the item";
    }
    // Escape and "Yes" in the quit dialog (or Escape alone while the main
    // flow has no dialog yet); the game ends and saves.
    void Quit(GameHarness& game)
    {
        game.Key(SDLK_ESCAPE);
        // The dialog's buttons wait for its screen to fade in.
        game.Step(90);
        TModalWindow* top = Manager()->GetTopModalWindow();
        if (top && top->GetName() == str("quitverify")) {
            Shot(game, "06-quit.png");
            ClickWindow(game, "yes");
        }
        for (int i = 0; i < 200 && game.Step(1);)
            ++i;
        EXPECT_TRUE(game.Ended());
    }

    // Steps until the play screen is back in play (state 0) with nothing
    // pending, answering tips and reading dialogues on the way; false when
    // it never gets there within limit frames.
    // With `orMinigame`, a minigame (or the journal's puzzle) taking the
    // screen ends the wait too: the caller plays it.
    bool Settle(GameHarness& game, int limit = 1500, bool orMinigame = false)
    {
        int quiet = 0;
        for (int i = 0; i < limit; ++i) {
            Gameplay* screen = Screen();
            if (!screen)
                return false;
            if (orMinigame && (screen->m_state == Gameplay::kStateMinigame ||
                               screen->m_state == Gameplay::kStateJournalMinigame))
                return true;
            std::string const tip = TutorialShown();
            if (!tip.empty()) {
                AnswerTutorial(game, tip);
                continue;
            }
            if (screen->m_state == Gameplay::kStateDialog) {
                dialogsSeen++;
                game.Step(40);  // the dialogue slides in and is read
                Click(game, TPoint{400, 300});
                game.Step(40);
                continue;
            }
            if (screen->m_state == Gameplay::kStatePlay && screen->m_pendingEvent.length() == 0 &&
                screen->m_pendingDialog.length() == 0 && screen->m_pendingScene.length() == 0 &&
                screen->m_pendingAnimations.empty()) {
                // A few quiet frames: a tip may follow the end of another.
                if (++quiet >= 8)
                    return true;
            } else {
                quiet = 0;
            }
            if (!game.Step(1))
                return false;
        }
        return false;
    }
    // Finds an item as a player would and waits for its flight to end.
    void Find(GameHarness& game, char const* name)
    {
        ASSERT_TRUE(Settle(game)) << name;
        ASSERT_EQ(SceneName(), SpotOf(name).scene) << name;
        ClickSpot(game, name);
        ASSERT_TRUE(Settle(game)) << name;
        EXPECT_TRUE(Item(name)->IsFound()) << name;
    }
    // Walks through the exit of the current scene.
    void Walk(GameHarness& game, char const* exit, char const* to)
    {
        ASSERT_TRUE(Settle(game)) << exit;
        ClickSpot(game, exit);
        game.Step(10);
        ASSERT_TRUE(Settle(game)) << exit;
        EXPECT_EQ(SceneName(), to);
    }
    // Picks the complete inventory up from the bar and uses it on the area.
    // A use that starts a minigame hands it back (in play, its opening
    // read); otherwise null once the play screen is quiet again.
    // Shots of its opening are named after `shots` when given.
    Minigame* Use(GameHarness& game, char const* inventory, char const* area, char const* shots = nullptr)
    {
        EXPECT_TRUE(Settle(game)) << inventory;
        if (!Inventory(inventory)->IsComplete() || !(Inventory(inventory)->m_flags & GameplayInventory::kActive))
            return nullptr;  // a tip has had it used already
        Click(game, HomeOf(Inventory(inventory)));
        game.Step(20);
        if (TutorialShown().empty() && Screen()->m_equippedInventory)
            ClickSpot(game, area);
        EXPECT_TRUE(Settle(game, 1500, true)) << inventory;
        Gameplay* screen = Screen();
        if (!screen || screen->m_state != Gameplay::kStateMinigame)
            return nullptr;
        bool noteSeen = false;
        return OpenMinigame(game, &noteSeen, shots);
    }

    // A station's area clicked and the minigame's opening
    // dialogs and notes read (shots of them named after `shots` when given):
    // the minigame in play, or null.
    Minigame* EnterStation(GameHarness& game, char const* area, bool* noteSeen, char const* shots)
    {
        ClickSpot(game, area);
        Gameplay* screen = Screen();
        for (int i = 0; i < 60 && screen && screen->m_state != Gameplay::kStateMinigame; ++i)
            game.Step(1);
        return OpenMinigame(game, noteSeen, shots);
    }
    // The opening dialogs and notes of the minigame just started, read:
    // the minigame once in play, or null.
    Minigame* OpenMinigame(GameHarness& game, bool* noteSeen, char const* shots)
    {
        Gameplay* screen = Screen();
        Minigame* active = screen ? screen->GetActiveMinigame() : nullptr;
        if (!active)
            return nullptr;
        bool introShot = false;
        for (int i = 0; i < 900 && active->m_state != kMinigamePlaying; ++i) {
            // One that ends without play (the jade coin) is gone at its end.
            screen = Screen();
            if (!screen || screen->GetActiveMinigame() != active)
                return nullptr;
            if (screen->m_minigameDialogCallback) {
                game.Step(40);
                if (shots && !introShot)
                    Shot(game, (std::string(shots) + "-intro.png").c_str());
                introShot = true;
                Click(game, TPoint{400, 300});
            } else if (active->m_tutorialSkip &&
                       active->m_tutorialSkip->m_tutorialState == MinigameTutorial::kTutorialShown) {
                *noteSeen = true;
                if (shots)
                    Shot(game, (std::string(shots) + "-skipnote.png").c_str());
                ClickWindow(game, "tutorialskipok", active);
            } else {
                game.Step(1);
            }
        }
        bool const alive = Screen() && Screen()->GetActiveMinigame() == active;
        return alive && active->m_state == kMinigamePlaying ? active : nullptr;
    }
    // Reads the minigame's closing dialog until the play screen is back.
    void CloseMinigame(GameHarness& game)
    {
        for (int i = 0; i < 900 && Screen() && Screen()->m_state == Gameplay::kStateMinigame; ++i) {
            if (Screen()->m_minigameDialogCallback) {
                game.Step(40);
                Click(game, TPoint{400, 300});
            } else {
                game.Step(1);
            }
        }
    }

    // ---- Any location, played from its data ----------------------------
    // What a test does with a minigame met on the way, once it is in play:
    // solve it (or leave it: PlayThrough skips what is still unsolved).
    using MinigameStep = std::function<void(GameHarness&, Minigame*)>;

    // Skips the minigame in play as a player who waited for its bar would
    // (most of the wait passed at once), and reads its closing dialog.
    void SkipMinigame(GameHarness& game, Minigame* puzzle)
    {
        ASSERT_NE(puzzle->m_exitButton, nullptr);
        puzzle->m_skipElapsed = std::max(puzzle->m_skipElapsed, puzzle->m_skipFillTime - 50);
        for (int i = 0; i < 60 && puzzle->m_exitButton->m_disabled; ++i)
            game.Step(1);
        ASSERT_FALSE(puzzle->m_exitButton->m_disabled);
        game.Step(30);
        ClickWindow(game, "exit", puzzle);
        EXPECT_TRUE(puzzle->m_skipped);
        game.Step(60);
    }

    // The area of the location whose events take the inventory, while it
    // is in play; null when none does.
    static GameplayArea* AreaTaking(GameplayInventory* inventory)
    {
        for (auto const& scene : Screen()->m_scenes)
            for (auto const& area : scene->m_areas)
                if (area->IsActive() && !(area->m_flags & GameplayArea::kComplete) &&
                    area->HasEventForInventory(inventory->m_name))
                    return area.get();
        return nullptr;
    }
    // The event a click with nothing carried runs on the area, when it has
    // one not used yet.
    static GameplayEvent* DefaultEvent(GameplayArea* area)
    {
        for (auto const& click : area->m_clickEvents)
            if (click.inventory == str("default") && !click.used)
                return Screen()->GetEvent(click.eventname);
        return nullptr;
    }
    // The scene an exit leads to, or "" for an area that is no exit.
    static std::string ExitTo(GameplayArea* area)
    {
        GameplayEvent* event = area->IsActive() ? DefaultEvent(area) : nullptr;
        return event && event->m_action.length() && Screen()->GetScene(event->m_action) ? event->m_action.c_str()
                                                                                          : "";
    }
    // What the scene holds to do now: an item to find, an area to click or
    // to use a whole object on.
    static bool WorkIn(GameplayScene* scene)
    {
        for (auto const& item : scene->m_items)
            if (item->IsActive() && !item->IsFound())
                return true;
        for (auto const& area : scene->m_areas)
            if (area->IsActive() && !(area->m_flags & GameplayArea::kComplete) && ExitTo(area.get()).empty() &&
                DefaultEvent(area.get()))
                return true;
        for (auto const& inventory : Screen()->m_inventories)
            if (inventory->IsComplete() && (inventory->m_flags & GameplayInventory::kActive))
                if (GameplayArea* area = AreaTaking(inventory.get()))
                    for (auto const& other : scene->m_areas)
                        if (other.get() == area)
                            return true;
        return false;
    }
    // The exit of the current scene on the shortest way to a scene with
    // work; the first exit in play when no scene has any.
    static GameplayArea* ExitTowardsWork()
    {
        Gameplay* screen = Screen();
        std::vector<std::pair<std::string, GameplayArea*>> frontier;  // scene reached, first step
        std::vector<std::string> seen{SceneName()};
        GameplayArea* first = nullptr;
        for (auto const& area : screen->m_currentScene->m_areas)
            if (std::string const to = ExitTo(area.get()); !to.empty()) {
                first = first ? first : area.get();
                frontier.push_back({to, area.get()});
            }
        for (size_t i = 0; i < frontier.size(); ++i) {
            auto const [name, step] = frontier[i];
            if (std::find(seen.begin(), seen.end(), name) != seen.end())
                continue;
            seen.push_back(name);
            GameplayScene* scene = screen->GetScene(str(name.c_str()));
            if (WorkIn(scene))
                return step;
            for (auto const& area : scene->m_areas)
                if (std::string const to = ExitTo(area.get()); !to.empty())
                    frontier.push_back({to, step});
        }
        return first;
    }

    // Plays the location in play to its end from its data, as a player
    // would: in each scene every item in play found, every whole object in
    // the bar used on the area that takes it, every area in play clicked
    // whose click does something, its minigame (if it starts one) handed to
    // `play` and skipped when still unsolved after it; then on through the
    // exits to the next scene with work, and the journal's torn page put
    // together at the end. True once the location is complete.
    bool PlayThrough(GameHarness& game, MinigameStep const& play = nullptr, int limit = 400)
    {
        PlayerData* player = PlayerData::m_instance;
        unsigned int const location = player ? player->m_location : 0;
        auto done = [&] { return !Screen() || Screen()->m_levelComplete || PlayerData::m_instance->m_location != location; };
        int reading = 0;
        int journalFrames = 0;  // the torn page's moves, counted apart from the rounds
        for (int round = 0; round < limit; ++round) {
            if (done())
                return true;
            Gameplay* screen = Screen();
            if (screen->m_state == Gameplay::kStateJournalMinigame && screen->m_journal) {
                if (++journalFrames > 6000) {
                    ADD_FAILURE() << "the torn page is not put together";
                    return false;
                }
                PlayJournalPuzzle(game, screen->m_journal, &reading);
                --round;
                continue;
            }
            if (screen->m_state == Gameplay::kStateMinigame) {
                if (Minigame* active = screen->GetActiveMinigame()) {
                    // The minigame may end and go while it is played.
                    auto const alive = [&] { return Screen() && Screen()->GetActiveMinigame() == active; };
                    bool noteSeen = false;
                    if (active->m_state != kMinigamePlaying && !active->m_completed &&
                        !OpenMinigame(game, &noteSeen, nullptr) && alive() && !active->m_completed &&
                        Screen()->m_state == Gameplay::kStateMinigame) {
                        ADD_FAILURE() << "the minigame never comes into play";
                        return false;
                    }
                    if (alive() && active->m_state == kMinigamePlaying && !active->m_completed) {
                        if (play)
                            play(game, active);
                        if (alive() && !active->m_completed)
                            SkipMinigame(game, active);
                    }
                }
                CloseMinigame(game);
                continue;
            }
            if (!Settle(game, 600, true)) {
                if (!done() && Screen() && Screen()->m_state != Gameplay::kStateJournalMinigame &&
                    Screen()->m_state != Gameplay::kStateMinigame)
                    game.Step(1);
                continue;
            }
            screen = Screen();
            if (screen->m_state != Gameplay::kStatePlay)
                continue;  // a minigame came up: the next round plays it
            GameplayScene* scene = screen->m_currentScene;
            bool acted = false;
            for (auto const& item : scene->m_items)
                if (item->IsActive() && !item->IsFound()) {
                    ClickSpot(game, item->m_name.c_str());
                    acted = true;
                    break;
                }
            if (acted)
                continue;
            for (auto const& inventory : screen->m_inventories)
                if (inventory->IsComplete() && (inventory->m_flags & GameplayInventory::kActive))
                    if (GameplayArea* area = AreaTaking(inventory.get()))
                        if (SpotOf(area->m_name.c_str()).scene == SceneName()) {
                            Use(game, inventory->m_name.c_str(), area->m_name.c_str());
                            acted = true;
                            break;
                        }
            if (acted)
                continue;
            for (auto const& area : scene->m_areas)
                if (area->IsActive() && !(area->m_flags & GameplayArea::kComplete) && ExitTo(area.get()).empty() &&
                    DefaultEvent(area.get())) {
                    bool noteSeen = false;
                    EnterStation(game, area->m_name.c_str(), &noteSeen, nullptr);
                    acted = true;
                    break;
                }
            if (acted)
                continue;
            if (GameplayArea* exit = ExitTowardsWork()) {
                ClickSpot(game, exit->m_name.c_str());
                game.Step(10);
                continue;
            }
            game.Step(1);
        }
        return done();
    }

    // The loudness of a stretch of sound in windows of `window` samples.
    static std::vector<double> Envelope(std::vector<float> const& samples, size_t from, size_t count, size_t window)
    {
        std::vector<double> out;
        for (size_t at = from; at + window <= from + count && at + window <= samples.size(); at += window) {
            double sum = 0;
            for (size_t i = at; i < at + window; ++i)
                sum += double(samples[i]) * samples[i];
            out.push_back(std::sqrt(sum / double(window)));
        }
        return out;
    }
    static double Correlation(std::vector<double> const& a, std::vector<double> const& b, size_t offset)
    {
        size_t const n = std::min(a.size(), b.size() > offset ? b.size() - offset : 0);
        if (n < 8)
            return 0;
        double ma = 0, mb = 0;
        for (size_t i = 0; i < n; ++i) {
            ma += a[i];
            mb += b[i + offset];
        }
        ma /= double(n);
        mb /= double(n);
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < n; ++i) {
            ab += (a[i] - ma) * (b[i + offset] - mb);
            aa += (a[i] - ma) * (a[i] - ma);
            bb += (b[i + offset] - mb) * (b[i + offset] - mb);
        }
        return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
    }
    // The build's sound list: each sound's name and the number of its file,
    // in the list's order.
    static std::vector<std::pair<std::string, int>> SoundList()
    {
        std::vector<std::pair<std::string, int>> list;
        std::ifstream in(fs::path(NB_BIN_DIR) / "assets" / AudioManager::ms_soundDataFileName);
        std::string name, id;
        std::getline(in, name, ',');  // the count
        while (std::getline(in, name, ',') && std::getline(in, id, ','))
            list.push_back({name, std::stoi(id)});
        return list;
    }
    // A listed sound's file decoded whole: its samples, channels
    // interleaved; none when the file cannot be read.
    struct DecodedSound {
        std::vector<int16_t> samples;
        int channels = 0;
        double rate = 0;
    };
    static DecodedSound DecodeSound(int id)
    {
        DecodedSound sound;
        str const file = str::getFormatted(AudioManager::ms_soundDataDirectory, id);
        std::shared_ptr<TSoundDataSource> source = TSoundDataSourceFactory::Create(file, false);
        if (!source)
            return sound;
        sound.channels = source->GetChannels();
        sound.rate = source->GetBitRate();  // the sample rate
        sound.samples.resize(source->GetRawLength() / 2);
        sound.samples.resize(source->Read(sound.samples.data(), 0, unsigned(sound.samples.size() * 2)) / 2);
        return sound;
    }
    // The first two seconds of the listed sound of that name (a recorded
    // line, a jingle), at the capture's rate, mono.
    static std::vector<float> SoundSamples(char const* name)
    {
        std::vector<float> out;
        for (auto const& [entry, id] : SoundList()) {
            if (entry != name)
                continue;
            DecodedSound const sound = DecodeSound(id);
            if (sound.channels <= 0 || sound.rate <= 0)
                return out;
            size_t const frames = sound.samples.size() / size_t(sound.channels);
            for (size_t i = 0; i < size_t(2 * audiotest::kRate); ++i) {
                size_t const at = size_t(double(i) * sound.rate / audiotest::kRate);
                if (at >= frames)
                    break;
                out.push_back(float(sound.samples[at * size_t(sound.channels)]) / 32768.0f);
            }
            break;
        }
        return out;
    }
    // How closely the capture's loudness from `at` on follows the sound's
    // (the best correlation of their envelopes in 25 ms windows, the sound
    // starting up to `within` samples after `at`).
    static double Follows(std::vector<float> const& capture, size_t at, std::vector<float> const& sound, size_t within)
    {
        size_t const step = audiotest::kRate / 40;
        std::vector<double> const heard = Envelope(capture, at, within + 2 * sound.size(), step);
        std::vector<double> const expected = Envelope(sound, 0, sound.size(), step);
        double best = 0;
        for (size_t lag = 0; lag <= within / step; ++lag)
            best = std::max(best, Correlation(expected, heard, lag));
        return best;
    }

    void Shot(GameHarness& game, char const* name) { EXPECT_TRUE(game.GrabFrame(shots / name)) << name; }
    // Pixels of the frame shown, every step-th within radius of the point,
    // whose red is at least the level.
    static int BrightAround(GameHarness& game, TPoint at, int radius, int level, int step = 2)
    {
        int count = 0;
        unsigned char rgba[4];
        for (int y = at.y - radius; y <= at.y + radius; y += step)
            for (int x = at.x - radius; x <= at.x + radius; x += step)
                count += (x - at.x) * (x - at.x) + (y - at.y) * (y - at.y) <= radius * radius &&
                         game.ReadPixel(x, y, rgba) && rgba[0] >= level;
        return count;
    }

    // The largest step from one sample to the next of a music track at
    // full level.
    void MeasureMusic(int id)
    {
        DecodedSound const sound = DecodeSound(id);
        ASSERT_GT(sound.channels, 0) << id;
        size_t const channels = size_t(sound.channels);
        for (size_t i = channels; i < sound.samples.size(); ++i)
            musicStep = std::max(musicStep,
                                 std::fabs(float(sound.samples[i] - sound.samples[i - channels]) / 32768.0f));
    }
    // Every listed sound but the music is loaded now, stopped and left
    // without its data (later Adds share it, and play as silent timelines):
    // the capture then holds the music alone.
    void SilenceAllButTheMusic()
    {
        for (auto const& [name, id] : SoundList()) {
            if (name.rfind("music", 0) == 0)
                MeasureMusic(id);
            else
                Silence(name.c_str());
        }
    }
    // The listed sound is loaded now, stopped and left without its data:
    // later Adds share it and play as silent timelines, until the test
    // releases it (AudioManager::Release) before its run ends.
    void Silence(char const* name)
    {
        silenced.push_back(AudioManager::m_instance->Add(str(name), false));
        AudioManager::m_instance->Stop(silenced.back());
        AudioManager::m_instance->GetSound(silenced.back())->m_asset->GetData()->mSource.reset();
    }
    // Notes where the capture stands (the sound device's clock: the wave
    // file starts when the device opens) as the sound is about to change.
    void MarkSoundChange(char const* what)
    {
        TSoundManager* sound = TPlatform::GetInstance()->GetSoundManager();
        ASSERT_TRUE(sound && sound->HasDevice());
        soundChanges.push_back({what, CaptureAt()});
    }
    // In the second after each change noted, no sample steps further from
    // the one before than the music's tracks do on their own: a sound cut
    // or started mid-wave would.
    void ExpectNoClicksAtSoundChanges()
    {
        std::vector<float> const left = audiotest::ReadLeft(capture.string());
        ASSERT_GT(musicStep, 0.0f);
        EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.01f) << "the music is heard";
        for (auto const& change : soundChanges) {
            float largest = 0;
            size_t const end = std::min(change.second + audiotest::kRate, left.size());
            for (size_t i = std::max<size_t>(change.second, 1); i < end; ++i)
                largest = std::max(largest, std::fabs(left[i] - left[i - 1]));
            EXPECT_LE(largest, musicStep) << change.first << " at " << change.second;
        }
    }

    fs::path shots, work, capture;
    std::vector<std::pair<std::string, size_t>> soundChanges;
    std::vector<unsigned int> silenced;
    float musicStep = 0;
    std::vector<std::string> tipsAnswered;
    int dialogsSeen = 0;
    bool journalRead = false;
    bool puzzleShot = false;
    int piecesPlaced = 0;
};

}  // namespace locationplay
