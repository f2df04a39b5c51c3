// The journal window on the real engine: the book's opening, pages, buttons
// and time line; its closing with a working render target (the snapshot
// read back) and with one that fails (the fallback); clicks on and beside
// the book; the torn pieces' lift; the puzzle's set-up, finale, skip and
// fatal reports.
#include <memory>
#include <string>
#include <vector>

#include "framework/core/windowmanager.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/textobject.h"
#include "game/minigames/minigamejournal.h"
#include "game/minigames/minigamejournalpiece.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textgraphic.h"
#include "nblib/render/textsprite.h"
#include "tests/game/minigames/jigsaw_fixture.h"
#include "tests/game/minigames/minigame_fixture.h"
#include "tests/support/errorlog.h"

namespace {

using jigsawtest::JigsawTest;

constexpr unsigned int kBookColour = 0xff806040;
constexpr unsigned int kWindowColour = 0xff204060;
constexpr unsigned int kPageColour = 0xffe0d0a0;
constexpr unsigned int kFinishedColour = 0xffffffff;

class JournalWindowTest : public JigsawTest {
protected:
    JournalWindowTest()
    {
        CopyStaged("fonts/sans.mvec");
        // The book and the puzzle's window: 600 x 400 round the screen's middle.
        locationtest::WriteFlatPng(root / "assets", "jn/book.png", kBookColour, 600, 400);
        locationtest::WriteFlatPng(root / "assets", "jn/window.png", kWindowColour, 600, 400);
        locationtest::WriteFlatPng(root / "assets", "jn/page03.png", kPageColour, 100, 100);
        locationtest::WriteFlatPng(root / "assets", "jn/finished.png", kFinishedColour, 100, 100);
        locationtest::WriteFlatPng(root / "assets", "mg/button.png", 0xffc02020, 40, 20);
        WriteAsset("scripts/jnpieces.lua", pieceScript);
        parts["base"] = "modifiers = { scrimfadetime = 200, scrimfademax = 0.5, windowfadetime = 100 }, "
                        "windowsprite = { sprite = 'jn/window.png', xcenter = 300, ycenter = 200 }, "
                        "hintpenalty = { timepenalty = 1000, timefloat = 100, "
                        "font = { 'fonts/none', 12, { 1, 1, 1, 1 } }, text = 'penalty', w = 100, h = 20 }, "
                        "finale = { particlescript = 'gActive = 0', particlelength = 400 }, "
                        "skipbar = { barwidth = 10, timetofillmin = 100 }";
        parts["pieces"] = "pieces = {}";
        parts["slots"] = "slots = {}";
        parts["pieceinfo"] = "pieceinfo = { image = 'jig/pieces', movetime = 100, timepickedup = 100, "
                             "xoffsetpickedup = 20, yoffsetpickedup = 20, shadowalpha = 0.5 }";
        parts["book"] = "dialogtexture = 'jn/book.png', fadetime = 100, journaldestinationx = 700, "
                        "journaldestinationy = 550, journalscale = 0.25, pagetextalpha = 0.9, "
                        "goalentrybeginning1 = 'Take ', goalentryprearea1 = ' to ', goalentrypostarea = '.', "
                        "goalentrycolor = '#800000', journalentrymask = 'entry_%d_%d', "
                        "fullpagemask = 'jn/page%02d.png', stringtimeplayed = 'Played %s', "
                        "leftheader = 'Journal', rightheader = 'Goals', piecescript = 'scripts/jnpieces.lua', "
                        "piecefield = { x = 120, y = 300, w = 240, h = 160 }";
        parts["boxes"] = "lefttext = { x = 120, y = 140, w = 250, h = 300 }, "
                         "righttext = { x = 430, y = 140, w = 250, h = 300 }, "
                         "leftpagetext = { x = 200, y = 470, w = 80, h = 20 }, "
                         "rightpagetext = { x = 520, y = 470, w = 80, h = 20 }, "
                         "lefttextheader = { x = 120, y = 110, w = 250, h = 24 }, "
                         "righttextheader = { x = 430, y = 110, w = 250, h = 24 }, "
                         "pagesprite = { x = 500, y = 200, sprite = 'jn/finished.png' }";
        parts["fonts"] = "lefttextfont = { 'fonts/sans.mvec', 16, { 0, 0, 0, 1 } }, "
                         "righttextfont = { 'fonts/sans.mvec', 16, { 0, 0, 0, 1 } }, "
                         "headerfont = { 'fonts/sans.mvec', 20, { 0, 0, 0, 1 } }, "
                         "pagenumberfont = { 'fonts/sans.mvec', 12, { 0, 0, 0, 1 } }";
        parts["timetext"] = "timetext = { font = { 'fonts/sans.mvec', 14, { 1, 1, 1, 1 } }, x = 300, y = 520, "
                            "w = 200, h = 20 }";
        parts["journalprevious"] = minigametest::ProbeParts::Button("journalprevious", 120, 460);
        parts["journalnext"] = minigametest::ProbeParts::Button("journalnext", 640, 460);
        parts["journalclose"] = minigametest::ProbeParts::Button("journalclose", 640, 110);
    }

    // The journal built in a modal of its own at the location (1-based).
    MinigameJournal* BuildJournal(int location)
    {
        PlayerData::m_instance->m_location = static_cast<uint8_t>(location - 1);
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        Manager()->AddWindowType(str("MinigameJournal"), MinigameJournal::ClassId());
        Manager()->AddWindowType(str("Button"), QFButton::ClassId());
        if (!modal) {
            modal = PushModal("journaltest");
            modal->SetWindowSize(800, 600);
        }
        Lua(Description("MinigameJournal").c_str());
        TWindow* found = modal->GetChildWindow(str("jigsaw"), -1);
        return found && found->IsKindOf(MinigameJournal::ClassId()) ? static_cast<MinigameJournal*>(found) : nullptr;
    }

    // Opened as a book, in play once the entrance is over.
    MinigameJournal* OpenBook(int location, int timePlayed = 3725999)
    {
        MinigameJournal* journal = BuildJournal(location);
        if (!journal)
            return nullptr;
        journal->m_dialogHook = &hook.record;
        journal->StartDialog({}, {}, {str("Found a lamp.")}, timePlayed);
        FramesFor(journal, 150);
        return journal->m_state == kMinigamePlaying ? journal : nullptr;
    }

    static std::string Text(std::shared_ptr<TTextSprite> const& text) { return text ? text->GetText().c_str() : ""; }
    static bool Enabled(QFButton* button) { return button && !button->m_disabled; }
    static bool Visible(TWindow* window) { return window && window->IsVisible(); }

    std::string pieceScript =
        "pieces = { { index = 0 }, { index = 1 }, { index = 2 } }\n"
        "slots = { slot00 = { x = 470, y = 200, index = { 0 } }, slot01 = { x = 530, y = 200, index = { 1 }, "
        "startindex = 1 }, slot02 = { x = 590, y = 200, index = { 2 } } }\n";
    minigametest::RecordingHook hook;
};

TEST_F(JournalWindowTest, TheBookOpensOnTheCurrentLocationWithItsButtonsAndTimeLine)
{
    struct Case {
        int location;
        bool previous;
        char const* left;
        char const* right;
    } const cases[] = {{1, false, "<b>- 1 -</b>", "<b>- 2 -</b>"}, {4, true, "<b>- 7 -</b>", "<b>- 8 -</b>"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.location);
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MinigameJournal* journal = OpenBook(c.location);
            ASSERT_NE(journal, nullptr);
            // Straight into play: no intro, no skip tutorial.
            EXPECT_TRUE(hook.shown.empty());
            EXPECT_TRUE(journal->m_bookMode);
            EXPECT_EQ(journal->m_page, c.location);
            EXPECT_EQ(Text(journal->m_leftPageNumber), c.left);
            EXPECT_EQ(Text(journal->m_rightPageNumber), c.right);
            EXPECT_EQ(Text(journal->m_rightHeader), "Goals");
            EXPECT_EQ(Text(journal->m_leftText), "<b>Found a lamp.<br></b>");
            EXPECT_EQ(std::string(journal->m_timeText->m_textSprite->GetText().c_str()), "Played 01:02:05");
            EXPECT_EQ(Enabled(journal->m_previousButton), c.previous);
            EXPECT_FALSE(Enabled(journal->m_nextButton));
            EXPECT_TRUE(Visible(journal->m_previousButton) && Visible(journal->m_nextButton) &&
                        Visible(journal->m_closeButton));
            EXPECT_FALSE(Visible(journal->m_helpButton) || Visible(journal->m_exitButton) ||
                         Visible(journal->m_menuButton));
            // The skip bar never fills over the book.
            FramesFor(journal, 300);
            EXPECT_LT(journal->m_skipElapsed, 100u);
        });
    }
}

TEST_F(JournalWindowTest, APageTurnFadesTheContentsAndRebuildsThemForTheEarlierLocation)
{
    WriteAsset("strings.xml", "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
                              "<Row><Cell><Data>windowtitle</Data></Cell><Cell><Data>Test</Data></Cell></Row>"
                              "<Row><Cell><Data>entry_3_1</Data></Cell><Cell><Data>Third.</Data></Cell></Row>"
                              "</Table></Worksheet></Workbook>");
    harness->Run([this](GameHarness&) {
        MinigameJournal* journal = OpenBook(4);
        ASSERT_NE(journal, nullptr);
        Lua("PageLeft()");
        EXPECT_EQ(journal->m_page, 3);
        // The buttons wait for the turn; the old page fades first.
        EXPECT_FALSE(Enabled(journal->m_previousButton) || Enabled(journal->m_closeButton));
        FramesFor(journal, 48);
        EXPECT_LT(journal->m_pageSpec.mAlpha, 1.0f);
        EXPECT_EQ(Text(journal->m_leftPageNumber), "<b>- 7 -</b>");
        FramesFor(journal, 250);
        EXPECT_EQ(journal->m_pageSpec.mAlpha, 1.0f);
        EXPECT_EQ(Text(journal->m_leftPageNumber), "<b>- 5 -</b>");
        EXPECT_EQ(Text(journal->m_rightHeader), "");
        EXPECT_EQ(Text(journal->m_rightText), "");
        EXPECT_EQ(Text(journal->m_leftText), "<b>Third.<br></b>");
        EXPECT_NE(journal->m_pagePictureSprite->mTexture, nullptr);  // jn/page03.png
        EXPECT_TRUE(Enabled(journal->m_previousButton) && Enabled(journal->m_nextButton) &&
                    Enabled(journal->m_closeButton));
        // Every opening starts at the current location.
        journal->m_state = kMinigameDone;
        journal->StartDialog({}, {}, {}, 0);
        EXPECT_EQ(journal->m_page, 4);
    });
}

TEST_F(JournalWindowTest, ALongLeftPageIsFittedStepByStepAndTheRightIsNot)
{
    harness->Run([this](GameHarness&) {
        MinigameJournal* journal = OpenBook(2);
        ASSERT_NE(journal, nullptr);
        auto height = [](std::shared_ptr<TTextSprite> const& text) { return text->GetGraphic()->GetLineHeight(); };
        EXPECT_EQ(height(journal->m_leftText), 16u);

        // More lines than the box holds at 16: a smaller height that fits.
        std::vector<str> many(30, str("A line of the journal."));
        journal->m_journalEntries = many;
        journal->UpdateText(false);
        unsigned int const fitted = height(journal->m_leftText);
        EXPECT_LT(fitted, 16u);
        EXPECT_GT(fitted, 1u);
        EXPECT_EQ(journal->m_leftText->GetMaxScroll(TDrawSpec()), 0);
        // One step larger would not fit: lowered one step at a time.
        journal->m_leftText->SetLineHeight(fitted + 1);
        EXPECT_NE(journal->m_leftText->GetMaxScroll(TDrawSpec()), 0);

        // Text that fits at no height: the fitting ends at 1.
        journal->m_journalEntries = std::vector<str>(3000, str("An endless line of the journal, again and again."));
        journal->UpdateText(false);
        EXPECT_EQ(height(journal->m_leftText), 1u);
        // The right page is never fitted.
        EXPECT_EQ(height(journal->m_rightText), 16u);
    });
}

TEST_F(JournalWindowTest, AClickBesideTheBookClosesItAndTheSnapshotFliesAway)
{
    harness->Run([this](GameHarness&) {
        MinigameJournal* journal = OpenBook(2);
        ASSERT_NE(journal, nullptr);
        // On the book: nothing.
        EXPECT_FALSE(journal->OnMouseDown(TPoint{400, 300}));
        EXPECT_EQ(journal->m_state, kMinigamePlaying);
        // Beside it: closing, the snapshot rendered at once.
        EXPECT_TRUE(journal->OnMouseDown(TPoint{20, 20}));
        EXPECT_EQ(journal->m_state, kMinigameJournalClosing);
        EXPECT_TRUE(journal->m_texturesReady);
        // A second close while closing: nothing.
        journal->JournalClose();
        EXPECT_EQ(journal->m_state, kMinigameJournalClosing);

        // The snapshot holds the book, and nothing round it.
        std::shared_ptr<TSprite> snapshot = journal->m_snapshotSprite;
        ASSERT_NE(snapshot->mTexture, nullptr);
        DrawFrame([&] { snapshot->Draw(TDrawSpec(TVec2(400, 300)), -1); });
        EXPECT_EQ(Pixel(150, 300), kBookColour & 0xffffff);
        EXPECT_EQ(Pixel(20, 20), 0u);

        // The flight: from the middle to the destination, shrinking, faded.
        Frames(journal);
        EXPECT_EQ(journal->m_state, kMinigameExiting);
        EXPECT_FALSE(Visible(journal->m_closeButton));
        FramesFor(journal, 100);
        EXPECT_GT(snapshot->mDrawSpec.Position().x, 400.0f);
        EXPECT_LT(snapshot->mDrawSpec.mAlpha, 1.0f);
        FramesFor(journal, 300);
        EXPECT_NEAR(snapshot->mDrawSpec.Position().x, 700.0f, 0.5f);
        EXPECT_NEAR(snapshot->mDrawSpec.Position().y, 550.0f, 0.5f);
        EXPECT_EQ(snapshot->mDrawSpec.mAlpha, 0.0f);
        EXPECT_EQ(journal->m_state, kMinigameDone);
    });
}

TEST_F(JournalWindowTest, ASnapshotThatCannotBeRenderedClosesWithoutTheFlightAfterOneRetry)
{
    harness->Run([this](GameHarness&) {
        MinigameJournal* journal = OpenBook(2);
        ASSERT_NE(journal, nullptr);
        WindowManager* manager = WindowManager::m_instance;
        if (manager)
            manager->m_texturesLost = false;
        TRenderer* renderer = TRenderer::GetInstance();
        // Inside a frame no render target opens.
        ASSERT_TRUE(renderer->BeginDraw(false));
        std::string log = testsupport::ErrorLogOf([&] { journal->JournalClose(); });
        EXPECT_EQ(journal->m_state, kMinigameJournalClosing);
        EXPECT_FALSE(journal->m_texturesReady);
        if (manager)
            EXPECT_TRUE(manager->m_texturesLost);  // the refresh will retry
        // The retry fails as well: closed without the flight, said once.
        log += testsupport::ErrorLogOf([&] { EXPECT_TRUE(journal->CreateTextures()); });
        log += testsupport::ErrorLogOf([&] { EXPECT_TRUE(journal->CreateTextures()); });
        renderer->EndDraw(false);
        EXPECT_EQ(journal->m_state, kMinigameExiting);
        std::string const said = "closes without its picture";
        EXPECT_NE(log.find(said), std::string::npos) << log;
        EXPECT_EQ(log.find(said), log.rfind(said)) << log;
        // The book itself fades out, and the journal ends.
        FramesFor(journal, 300);
        EXPECT_EQ(journal->m_state, kMinigameDone);
    });
}

TEST_F(JournalWindowTest, ALiftedPieceMovesItsDrawingNotItsPlaceAndSettlesBeforeItIsReleased)
{
    harness->Run([this](GameHarness&) {
        auto make = [](char const* shadow) {
            auto piece = std::make_shared<MinigameJournalPiece>();
            std::unique_ptr<TLuaTable> info = Table(std::string("{ image = 'jig/pieces', timepickedup = 100, "
                                                                "xoffsetpickedup = 20, yoffsetpickedup = 20, "
                                                                "shadowalpha = ") + shadow + " }");
            std::unique_ptr<TLuaTable> entry = Table("{ index = 0, x = 100, y = 100 }");
            piece->Initialize(info.get(), entry.get());
            return piece;
        };
        auto piece = make("0.5");
        piece->PickedUp();
        EXPECT_TRUE(piece->m_pickedUp);
        Run(120);
        EXPECT_EQ(piece->m_liftSpec.Position().x, 20.0f);
        // Place, home and hit test stay.
        EXPECT_EQ(piece->m_transform.GetX(), 100.0f);
        EXPECT_EQ(piece->m_home.x, 100.0f);
        EXPECT_TRUE(piece->HitTest(TPoint{105, 105}, TDrawSpec()));
        EXPECT_FALSE(piece->HitTest(TPoint{150, 150}, TDrawSpec()));

        // Drawn over white: the lifted piece at +20, its shadow at its place.
        auto drawOverWhite = [&](std::shared_ptr<MinigameJournalPiece> const& p) {
            DrawFrame([&] {
                TRenderer::GetInstance()->FillRect(TURect{0, 0, 800, 600}, TColor{1, 1, 1, 1});
                p->Draw(TDrawSpec());
            });
        };
        drawOverWhite(piece);
        EXPECT_EQ(Pixel(150, 150), 0xff0000u);
        unsigned int const shadow = Pixel(105, 105);
        EXPECT_GT(shadow & 0xff, 0x60u);
        EXPECT_LT(shadow & 0xff, 0xa0u);

        // "shadowalpha" 0: no shadow, the lift all the same.
        auto plain = make("0");
        plain->PickedUp();
        Run(120);
        drawOverWhite(plain);
        EXPECT_EQ(Pixel(105, 105), 0xffffffu);
        EXPECT_EQ(Pixel(150, 150), 0xff0000u);

        // Let go: still picked up (and shadowed) while it settles.
        piece->Released();
        Run(48);
        EXPECT_TRUE(piece->m_pickedUp);
        // Picked up again mid-settle: the settle and its release are gone.
        float const mid = piece->m_liftSpec.Position().x;
        EXPECT_GT(mid, 0.0f);
        piece->PickedUp();
        Run(300);
        EXPECT_TRUE(piece->m_pickedUp);
        EXPECT_EQ(piece->m_liftSpec.Position().x, 20.0f);
        piece->Released();
        Run(120);
        EXPECT_FALSE(piece->m_pickedUp);
        EXPECT_EQ(piece->m_liftSpec.Position().x, 0.0f);
    });
}

TEST_F(JournalWindowTest, ThePuzzleScattersTheScriptsPiecesOverTheFieldAndKeepsTheStartPieceInItsSlot)
{
    harness->Run([this](GameHarness&) {
        MinigameJournal* journal = BuildJournal(3);
        ASSERT_NE(journal, nullptr);
        ASSERT_FALSE(journal->m_broken);
        ASSERT_EQ(journal->m_pieces.size(), 3u);
        ASSERT_EQ(journal->m_slots.size(), 3u);
        for (auto const& piece : journal->m_pieces) {
            EXPECT_NE(dynamic_cast<MinigameJournalPiece*>(piece.get()), nullptr);
            if (piece->m_inSlot)
                continue;  // the start piece: below
            // Frames of 40 x 40: the middle at least 20 from each edge.
            EXPECT_GE(piece->m_home.x, 140.0f);
            EXPECT_LE(piece->m_home.x, 340.0f);
            EXPECT_GE(piece->m_home.y, 320.0f);
            EXPECT_LE(piece->m_home.y, 440.0f);
        }
        MinigameJigsawPiece* start = Piece(journal, 1);
        EXPECT_TRUE(journal->m_slots[1]->HasPiece(start));
        EXPECT_TRUE(start->m_inSlot);
        // Its home is the slot it is drawn in, not a place in the field.
        EXPECT_EQ(start->m_home.x, 530.0f);
        EXPECT_EQ(start->m_home.y, 200.0f);

        // Started: the puzzle's window, the left page of the location.
        journal->StartMinigame();
        EXPECT_FALSE(journal->m_bookMode);
        EXPECT_FALSE(Visible(journal->m_closeButton));
        EXPECT_TRUE(Visible(journal->m_exitButton) || !journal->m_exitButton);
        EXPECT_EQ(journal->m_pagePictureSprite->mTexture, nullptr);
        EXPECT_EQ(Text(journal->m_leftText), "<b></b>");
    });
}

TEST_F(JournalWindowTest, ThePiecePlacedAtTheStartIsCarriedAtThePointer)
{
    harness->Run([this](GameHarness&) {
        MinigameJournal* journal = BuildJournal(1);
        ASSERT_NE(journal, nullptr);
        journal->StartMinigame();
        FramesFor(journal, 150);
        ASSERT_EQ(journal->m_state, kMinigamePlaying);
        MinigameJigsawPiece* start = Piece(journal, 1);
        ASSERT_TRUE(start->m_inSlot);
        // Taken out of its slot (530, 200; 40 x 40 from there) and carried
        // up to the empty top of the window.
        Press(journal, 540, 210);
        ASSERT_EQ(journal->m_heldPiece, start);
        MouseAt(420, 120);
        journal->OnMouseMove(TPoint{420, 120});
        FramesFor(journal, 120);  // lifted by (20, 20) meanwhile
        DrawFrame([&] { journal->Draw(); });
        EXPECT_EQ(Pixel(450, 150), 0x00ff00u);
        EXPECT_EQ(Pixel(550, 220) & 0xffffffu, kWindowColour & 0xffffffu);  // gone from the slot
        // Dropped beside every slot: back into its own.
        Click(journal, 420, 120);
        FramesFor(journal, 150);
        EXPECT_TRUE(journal->m_slots[1]->HasPiece(start));
    });
}

TEST_F(JournalWindowTest, ACloseWhileTheBookOpensStandsAndKeepsTheFrameClock)
{
    harness->Run([this](GameHarness&) {
        MinigameJournal* journal = BuildJournal(2);
        ASSERT_NE(journal, nullptr);
        Run(320);  // the fixture's clock runs ahead of the engine's own
        journal->m_dialogHook = &hook.record;
        journal->StartDialog({}, {}, {}, 0);
        ASSERT_EQ(journal->m_state, kMinigameEntering);
        DeltaTime* time = DeltaTime::m_instance;
        unsigned int const before = time->m_now;
        journal->JournalClose();
        ASSERT_EQ(journal->m_state, kMinigameJournalClosing);
        ASSERT_TRUE(journal->m_texturesReady);
        // Rendering the snapshot leaves the clock where the fixture set it.
        EXPECT_EQ(time->m_now, before);
        // The entrance ends before the journal's own next tick.
        Run(150);
        EXPECT_EQ(time->m_now, before + 160);
        EXPECT_NE(journal->m_state, kMinigamePlaying);
        FramesFor(journal, 600);
        EXPECT_EQ(journal->m_state, kMinigameDone);
        EXPECT_TRUE(hook.shown.empty());
    });
}

TEST_F(JournalWindowTest, OnLocationEightNoPieceScriptRuns)
{
    WriteAsset("scripts/jnpieces.lua", "error('must not run')");
    harness->Run([this](GameHarness&) {
        MinigameJournal* journal = nullptr;
        std::string const log = testsupport::ErrorLogOf([&] { journal = BuildJournal(8); });
        ASSERT_NE(journal, nullptr);
        EXPECT_FALSE(journal->m_broken) << log;
        EXPECT_TRUE(journal->m_pieces.empty());
        EXPECT_EQ(log.find("must not run"), std::string::npos) << log;
        EXPECT_EQ(journal->m_finishedPageSprite->mTexture, nullptr);
    });
}

TEST_F(JournalWindowTest, TheFinishedPageFadesInAsThePiecesFadeOutSolvedOrSkipped)
{
    for (bool skipped : {false, true}) {
        SCOPED_TRACE(skipped);
        Restart();
        harness->Run([this, skipped](GameHarness&) {
            MinigameJournal* journal = BuildJournal(1);
            ASSERT_NE(journal, nullptr);
            journal->StartMinigame();
            FramesFor(journal, 150);
            ASSERT_EQ(journal->m_state, kMinigamePlaying);
            MinigameJigsawPiece* loose = Piece(journal, 0);
            TPoint const at{static_cast<int>(loose->m_home.x) + 5, static_cast<int>(loose->m_home.y) + 5};
            // Put it on top so nothing covers it.
            Restack(journal, 0, true);
            DrawFrame([&] { journal->Draw(); });
            EXPECT_EQ(Pixel(at.x, at.y), 0xff0000u);

            if (skipped)
                journal->SkipMinigame();
            else
                journal->StartFinale(false);
            EXPECT_EQ(journal->m_skipped, skipped);
            FramesFor(journal, 200);
            float const page = journal->m_finishedPageSprite->mDrawSpec.mAlpha;
            EXPECT_GT(page, 0.2f);
            EXPECT_LT(page, 0.8f);
            if (!skipped) {
                // The piece is drawn at 1 - the page's alpha over the window.
                // Its home is scattered at random, so what lies under it
                // differs by a few levels from one run to the next; a piece
                // left opaque would be off by a hundred.
                DrawFrame([&] { journal->Draw(); });
                unsigned int const red = Pixel(at.x, at.y) >> 16;
                EXPECT_NEAR(static_cast<float>(red), 255.0f * (1.0f - page) + 0x20 * page, 20.0f);
            }
            FramesFor(journal, 300);
            EXPECT_EQ(journal->m_finishedPageSprite->mDrawSpec.mAlpha, 1.0f);
        });
    }
}

TEST_F(JournalWindowTest, EachMissingPartOfTheDescriptionIsAFatalReportNamingIt)
{
    struct Case {
        char const* part;
        char const* value;  // replaces the part ("" removes it)
        char const* script; // the piece script, null for the usual one
        char const* message;
    } const cases[] = {
        {"book", "piecescript = 'scripts/none.lua', piecefield = { x = 0, y = 0, w = 100, h = 100 }", nullptr,
         "ERROR: Cannot run script scripts/none.lua!"},
        {"book", "piecescript = '../jnpieces.lua', piecefield = { x = 0, y = 0, w = 100, h = 100 }", nullptr,
         "ERROR: Cannot run script ../jnpieces.lua!"},
        {"", "", "slots = {}", "ERROR: No pieces tabel in MinigameJigsaw!"},
        {"", "", "pieces = {}", "ERROR: No slots table in MinigameJigsaw!"},
        {"book", "piecescript = 'scripts/jnpieces.lua'", nullptr, "ERROR: No piecefield table for MinigameJournal!"},
        {"", "", "pieces = { { index = 0 } } slots = { slot00 = { startindex = 9 } }",
         "ERROR: Couldn't assign starting index '9'"},
        {"lefttextfont", "", nullptr, "No lefttextfont table in MinigameJournal"},
        {"timetext", "", nullptr, "No timetext table for MinigameJouranl!"},
        {"journalnext", "", nullptr, "No journalnext button in MinigameJournal!"},
        {"journalclose", "", nullptr, "No journalclose button in MinigameJournal!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        JigsawParts const saved = *this;
        if (*c.part) {
            parts[c.part] = c.value;
            if (std::string(c.part) == "book")
                parts["book"] += ", dialogtexture = 'jn/book.png'";
        }
        if (std::string(c.part) == "lefttextfont") {
            parts["fonts"] = "righttextfont = { 'fonts/sans.mvec', 16, { 0, 0, 0, 1 } }";
            parts.erase("lefttextfont");
        }
        WriteAsset("scripts/jnpieces.lua", c.script ? c.script : pieceScript);
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MinigameJournal* journal = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { journal = BuildJournal(2); });
            ASSERT_NE(journal, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_TRUE(journal->m_broken);
            // Broken: no tick, no drawing, no mouse.
            journal->m_state = kMinigamePlaying;
            EXPECT_TRUE(journal->OnTaskAnimate());
            EXPECT_FALSE(journal->OnMouseDown(TPoint{10, 10}));
        });
        static_cast<JigsawParts&>(*this) = saved;
    }
}

// The next page, as the book's next button asks for it (its command calls
// PageRight): from an earlier location's pages back to the current one,
// whose goals page shows again; no further than the current location.
// Paused during the turn, the page holds its fade; resumed, it ends.
TEST_F(JournalWindowTest, TheNextPageTurnsBackToTheCurrentLocationAndAPauseHoldsTheTurn)
{
    harness->Run([this](GameHarness&) {
        MinigameJournal* journal = OpenBook(3);
        ASSERT_NE(journal, nullptr);
        EXPECT_FALSE(Enabled(journal->m_nextButton)) << "nothing after the current location";
        Lua("PageRight()");
        EXPECT_EQ(journal->m_page, 3);
        Lua("PageLeft()");
        FramesFor(journal, 300);
        ASSERT_EQ(journal->m_page, 2);
        EXPECT_TRUE(Enabled(journal->m_nextButton));
        EXPECT_EQ(Text(journal->m_rightHeader), "");

        Lua("PageRight()");
        EXPECT_EQ(journal->m_page, 3);
        EXPECT_FALSE(Enabled(journal->m_nextButton) || Enabled(journal->m_previousButton) ||
                     Enabled(journal->m_closeButton))
            << "the buttons wait for the turn";
        FramesFor(journal, 48);
        float const held = journal->m_pageSpec.mAlpha;
        EXPECT_LT(held, 1.0f);
        journal->Pause();
        FramesFor(journal, 400);
        EXPECT_EQ(journal->m_pageSpec.mAlpha, held) << "paused mid-turn";
        EXPECT_EQ(Text(journal->m_leftPageNumber), "<b>- 3 -</b>") << "still the earlier page";
        journal->Resume();
        FramesFor(journal, 300);
        EXPECT_EQ(journal->m_pageSpec.mAlpha, 1.0f);
        EXPECT_EQ(Text(journal->m_leftPageNumber), "<b>- 5 -</b>");
        EXPECT_EQ(Text(journal->m_rightHeader), "Goals") << "the current location's goals page";
        EXPECT_EQ(journal->m_pagePictureSprite->mTexture, nullptr);
        EXPECT_FALSE(Enabled(journal->m_nextButton));
        EXPECT_TRUE(Enabled(journal->m_previousButton) && Enabled(journal->m_closeButton));
    });
}

}  // namespace
