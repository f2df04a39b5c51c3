// The minigame tutorial overlay: hides asked for at the wrong time, a fade
// time of 0, the closing name kept across showing, two overlays sharing the
// global, centring of an odd-sized image and the fitting of the text.
#include "tests/game/minigames/minigame_fixture.h"

#include "nblib/render/sprite.h"
#include "nblib/render/textgraphic.h"
#include "nblib/render/textsprite.h"
#include "tests/support/errorlog.h"

namespace minigametest {
namespace {

// Fixture that adds, to the minigame fixture, a lookup of a tutorial overlay by its window name.
class TutorialTest : public MinigameTest {
protected:
    // The overlay of the name, under a probe built from the parts.
    MinigameTutorial* Find(MinigameProbe* m, char const* name)
    {
        // A null probe yields null instead of a lookup, so a failed Build reaches the caller's
        // ASSERT_NE as null.
        TWindow* found = m ? m->GetChildWindow(str(name), -1) : nullptr;
        // IsKindOf is checked before the static_cast, so a child with the right name but another
        // class gives null and the test fails cleanly rather than using a wrong cast.
        return found && found->IsKindOf(MinigameTutorial::ClassId()) ? static_cast<MinigameTutorial*>(found) : nullptr;
    }
};

TEST_F(TutorialTest, HidesOutsideTheShownStateAreIgnored)
{
    harness->Run([this](GameHarness&) {
        MinigameProbe* m = Build();
        MinigameTutorial* t = Find(m, "tutorial");
        ASSERT_NE(t, nullptr);
        // A freshly built overlay starts hidden and fully transparent; each hide below is checked
        // against a known state.
        EXPECT_FALSE(t->IsVisible());
        EXPECT_EQ(t->m_overlaySpec.mAlpha, 0.0f);
        hudtest::CallbackProbe probe;
        // Hidden: nothing.
        t->HideMinigameTutorial(str("early"));
        EXPECT_EQ(t->m_tutorialState, unsigned(MinigameTutorial::kTutorialHidden));
        t->Show(&probe.record);
        EXPECT_TRUE(t->IsVisible());
        EXPECT_EQ(t->m_tutorialState, unsigned(MinigameTutorial::kTutorialFadingIn));
        // The global Lua function reaches the same overlay, but a hide during the fade-in leaves
        // the state unchanged.
        Lua("HideMinigameTutorial('fading')");
        EXPECT_EQ(t->m_tutorialState, unsigned(MinigameTutorial::kTutorialFadingIn));
        // ASSERT rather than EXPECT, so the test stops if the fade never reaches the shown state.
        ASSERT_TRUE(FramesUntil(m, [&] { return t->m_tutorialState == MinigameTutorial::kTutorialShown; }));
        Lua("HideMinigameTutorial('ok')");
        EXPECT_EQ(t->m_tutorialState, unsigned(MinigameTutorial::kTutorialFadingOut));
        // A second hide while fading out is ignored: the callback still runs once, and the closing
        // name stays "ok", not "again".
        Lua("HideMinigameTutorial('again')");
        ASSERT_TRUE(FramesUntil(m, [&] { return probe.calls > 0; }));
        EXPECT_EQ(probe.calls, 1);
        EXPECT_TRUE(probe.withTransform);
        EXPECT_EQ(std::string(t->m_closedBy.c_str()), "ok");
        EXPECT_EQ(t->m_tutorialState, unsigned(MinigameTutorial::kTutorialHidden));
        EXPECT_FALSE(t->IsVisible());
        // A hide after the overlay is hidden again adds no callback, as the final count of 1
        // confirms.
        t->HideMinigameTutorial(str("late"));
        // The name stays through another showing.
        t->Show(&probe.record);
        // Show does not clear m_closedBy, so the name from the last close survives a new fade-in.
        Frames(m, 20);
        EXPECT_EQ(std::string(t->m_closedBy.c_str()), "ok");
        // Without a hide, 40 more frames bring no second call of the continuation.
        Frames(m, 40);
        EXPECT_EQ(probe.calls, 1);
    });
}

TEST_F(TutorialTest, TheContinuationRunsWhileStillFadingOut)
{
    harness->Run([this](GameHarness&) {
        MinigameProbe* m = Build();
        MinigameTutorial* t = Find(m, "tutorial");
        ASSERT_NE(t, nullptr);
        // If the continuation never ran, seen would keep 99 and visible false, and both checks
        // below would fail.
        unsigned int seen = 99;
        bool visible = false;
        hudtest::CallbackProbe probe;
        // The continuation records the overlay's state at the moment the callback fires.
        probe.then = [&] {
            seen = t->m_tutorialState;
            visible = t->IsVisible();
        };
        t->Show(&probe.record);
        ASSERT_TRUE(FramesUntil(m, [&] { return t->m_tutorialState == MinigameTutorial::kTutorialShown; }));
        t->HideMinigameTutorial(str("x"));
        ASSERT_TRUE(FramesUntil(m, [&] { return probe.calls > 0; }));
        // The callback fires before the fade-out ends, while the overlay is still drawn.
        EXPECT_EQ(seen, unsigned(MinigameTutorial::kTutorialFadingOut));
        EXPECT_TRUE(visible);
    });
}

TEST_F(TutorialTest, AFadeTimeOfZeroEndsAtTheNextUpdate)
{
    // The third argument is the fade time; a time of 0 must not leave the fade stuck.
    parts["tutorial"] = Overlay("tutorial", "Help.", 0);
    harness->Run([this](GameHarness&) {
        MinigameProbe* m = Build();
        MinigameTutorial* t = Find(m, "tutorial");
        ASSERT_NE(t, nullptr);
        hudtest::CallbackProbe probe;
        t->Show(&probe.record);
        // One update takes the fade to its end: the state is shown and alpha is exactly 1.
        Tick();
        EXPECT_EQ(t->m_tutorialState, unsigned(MinigameTutorial::kTutorialShown));
        EXPECT_EQ(t->m_overlaySpec.mAlpha, 1.0f);
        t->HideMinigameTutorial(str("done"));
        // With no fade time, the hide also completes in a single update and the callback runs
        // once.
        Tick();
        EXPECT_EQ(probe.calls, 1);
        EXPECT_EQ(t->m_tutorialState, unsigned(MinigameTutorial::kTutorialHidden));
    });
}

TEST_F(TutorialTest, TheGlobalBelongsToTheOverlayShownLast)
{
    harness->Run([this](GameHarness&) {
        MinigameProbe* m = Build();
        MinigameTutorial* help = Find(m, "tutorial");
        MinigameTutorial* skip = Find(m, "tutorialskip");
        ASSERT_NE(help, nullptr);
        ASSERT_NE(skip, nullptr);
        hudtest::CallbackProbe a, b;
        help->Show(&a.record);
        skip->Show(&b.record);
        ASSERT_TRUE(FramesUntil(m, [&] { return help->m_tutorialState == MinigameTutorial::kTutorialShown &&
                                                skip->m_tutorialState == MinigameTutorial::kTutorialShown; }));
        // Both overlays are shown, but the global call reaches only the one shown last; the other
        // stays shown.
        Lua("HideMinigameTutorial('second')");
        EXPECT_EQ(skip->m_tutorialState, unsigned(MinigameTutorial::kTutorialFadingOut));
        EXPECT_EQ(help->m_tutorialState, unsigned(MinigameTutorial::kTutorialShown));
        // The older overlay's destruction leaves the newer one's global.
        m->OrphanChild(help);
        delete help;
        // Deleting the older overlay must not remove the global, which belongs to the newer one.
        Lua("gType = type(HideMinigameTutorial)");
        EXPECT_EQ(String("gType"), "function");
        m->OrphanChild(skip);
        delete skip;
        // Deleting the overlay that owns the global removes it, so its Lua type becomes nil.
        Lua("gType = type(HideMinigameTutorial)");
        EXPECT_EQ(String("gType"), "nil");
        m->GetParent()->OrphanChild(m);
        delete m;
    });
}

TEST_F(TutorialTest, TheImageIsCentredAndTheTextFitted)
{
    // One 400-character word is wider than the 20-pixel bounds used by "help" at any font size.
    std::string const longText(400, 'w');
    // The dialog is placed at (300, 200); the text bounds start at (5, 6) and are 200 by 100.
    parts["tutorial"] =
        "MinigameTutorial{ name = 'tutorial', x = 0, y = 0, w = 800, h = 600, dialog = 'mg/dialog.png', "
        "dialogx = 300, dialogy = 200, tutorialtext = 'Fits.', bounds = { x = 5, y = 6, w = 200, h = 100 }, "
        "font = { 'fonts/sans.mvec', 14, { 1, 1, 1, 1 } } }";
    parts["tutorialskip"] =
        "MinigameTutorial{ name = 'tutorialskip', x = 0, y = 0, w = 800, h = 600, tutorialtext = "
        "'Several words that need more than one line here', bounds = { w = 120, h = 40 }, "
        "font = { 'fonts/sans.mvec', 5000 } }";
    parts["help"] =
        "MinigameTutorial{ name = 'help', x = 0, y = 0, w = 800, h = 600, tutorialtext = '" + longText +
        " " + longText + "', bounds = { w = 20, h = 2 }, font = { 'fonts/sans.mvec', 30 } }";
    harness->Run([this](GameHarness&) {
        MinigameProbe* m = Build();
        MinigameTutorial* t = Find(m, "tutorial");
        MinigameTutorial* s = Find(m, "tutorialskip");
        ASSERT_NE(t, nullptr);
        ASSERT_NE(s, nullptr);
        // 101 x 51: the halves rounded down.
        EXPECT_EQ(t->m_dialogSprite->mDrawSpec.mCenter.x, 50.0f);
        EXPECT_EQ(t->m_dialogSprite->mDrawSpec.mCenter.y, 25.0f);
        EXPECT_TRUE(t->m_dialogSprite->mDrawSpec.mFlags & kDrawUseCenter);
        // With the centre flag set, dialogx 300 is used as the sprite's position.
        EXPECT_EQ(t->m_dialogSprite->mDrawSpec.Position().x, 300.0f);
        EXPECT_EQ(t->m_textSprite->mDrawSpec.Position().x, 5.0f);
        EXPECT_EQ(t->m_textSprite->mTextFlags, 5u);
        // Text that fits keeps the font size.
        TDrawSpec const plain;
        // A max scroll of 0 under a default draw spec means all the text fits in the bounds.
        EXPECT_EQ(t->m_textSprite->GetMaxScroll(plain), 0);
        EXPECT_EQ(t->m_textSprite->GetGraphic()->GetLineHeight(), 14u);
        // A huge size comes down (quickly) to the largest that fits: one
        // more would scroll.
        unsigned int const fitted = s->m_textSprite->GetGraphic()->GetLineHeight();
        EXPECT_LT(fitted, 40u);
        EXPECT_GT(fitted, 1u);
        EXPECT_EQ(s->m_textSprite->GetMaxScroll(plain), 0);
        // Raising the fitted height by one makes the text scroll, so the fitted height is the
        // largest that fits.
        s->m_textSprite->SetLineHeight(fitted + 1);
        EXPECT_NE(s->m_textSprite->GetMaxScroll(plain), 0);
        // Text that fits at no size stops at 1.
        MinigameTutorial* h = Find(m, "help");
        ASSERT_NE(h, nullptr);
        // When no size fits, the fitting stops at a line height of 1, not 0.
        EXPECT_EQ(h->m_textSprite->GetGraphic()->GetLineHeight(), 1u);
    });
}

TEST_F(TutorialTest, MissingTablesAreReported)
{
    struct Case {
        char const* part;
        char const* message;
        // Both cases expect a visible overlay; only the logged message differs.
        bool hidden;
    } const cases[] = {
        {"MinigameTutorial{ name = 'tutorial', font = {} }", "No bounds table.", false},
        {"MinigameTutorial{ name = 'tutorial', bounds = {} }", "No font table.", false},
    };
    for (Case const& c : cases) {
        parts["tutorial"] = c.part;
        harness->Run([&](GameHarness&) {
            modal = nullptr;
            MinigameProbe* m = nullptr;
            // ErrorLogOf captures what Build writes to the error log, so the missing table's
            // message can be searched.
            std::string const log = testsupport::ErrorLogOf([&] { m = Build(); });
            MinigameTutorial* t = Find(m, "tutorial");
            ASSERT_NE(t, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_EQ(t->IsVisible(), !c.hidden);
            // Drawing an overlay built without bounds or font must still run inside a frame.
            DrawFrame([&] { t->Draw(); });
        });
    }
}

}  // namespace
}  // namespace minigametest
