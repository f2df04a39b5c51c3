// The dialogue controller: a two-character conversation as an ordered log
// of what the player sees, the pending `next` kept and dropped, replacing
// dialogues, unknown names, the scrim on pixels, and a conversation frame
// written as a PNG under the build folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/framework/screens/dialog_fixture.h"
#include "tests/support/errorlog.h"

namespace frameworktest {
namespace {

class ConversationTest : public DialogTest {
protected:
    static void Completion(void* context, TM_Transform* t)
    {
        auto* self = static_cast<ConversationTest*>(context);
        self->m_log.push_back(std::string("completion ") + self->NameOf(t));
    }
    static void Final(void* context, TM_Transform* t)
    {
        auto* self = static_cast<ConversationTest*>(context);
        self->m_log.push_back(std::string("final ") + (t ? "transform" : "null"));
    }

    void Build(std::string const& dialogues, char const* shared = kShared)
    {
        auto d = Table(dialogues);
        auto s = Table(shared);
        m_controller = std::make_unique<CharacterDialogController>(d.get(), s.get());
        m_seen.clear();
    }
    std::string NameOf(TM_Transform* t) const
    {
        for (auto const& e : m_controller->m_dialogues)
            if (e.second->GetPortraitTransform() == t)
                return e.first.c_str();
        return "?";
    }

    // One step: the framework tick, what changed for the player (dialogue
    // by dialogue in name order), then the play screen's update. A callback
    // logs when it runs, so the final one comes before the changes of the
    // tick that ran it. A voice plays for three steps; each line then stays
    // up for its reading time (two seconds, 125 steps).
    void Step()
    {
        Tick();
        for (auto const& e : m_controller->m_dialogues) {
            CharacterDialog* d = e.second.get();
            std::string const name = e.first.c_str();
            State now{d->m_shown, d->m_bubbleShown, d->m_speaking};
            State& was = m_seen[name];
            if (now.shown != was.shown)
                m_log.push_back(name + (now.shown ? " shown" : " hidden"));
            if (now.bubble != was.bubble)
                m_log.push_back(name + (now.bubble ? " bubble in" : " bubble gone"));
            if (now.speaking != was.speaking)
                m_log.push_back(name + (now.speaking ? " speaks" : " silent"));
            was = now;
            if (d->m_speaking && ++m_speakingFrames[name] == 3) {
                m_speakingFrames[name] = 0;
                m_audio.Finish(d->m_voice);
            }
        }
        m_controller->Update();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }

    struct State {
        bool shown = false, bubble = false, speaking = false;
    };
    std::unique_ptr<CharacterDialogController> m_controller;
    std::map<std::string, State> m_seen;
    std::map<std::string, int> m_speakingFrames;
    std::vector<std::string> m_log;
    Callback m_completion{this, &ConversationTest::Completion};
    Callback m_final{this, &ConversationTest::Final};
};

char const kConversation[] =
    "{ a = { image = 'hero', sound = 'va', nextdialog = 'b' },\n"
    "  b = { image = 'sage', sound = 'vb', nextdialog = 'c' },\n"
    "  c = { image = 'hero', sound = 'vc' } }";

TEST_F(ConversationTest, TwoCharacters)
{
    Build(kConversation);
    m_controller->ShowDialog(str("a"), &m_completion, str(), &m_final);
    EXPECT_EQ(m_controller->Find(str("a"))->m_shown, true);
    EXPECT_EQ(m_controller->Find(str("b"))->m_shown, true);  // slides in on the free side to wait
    Frames(600);
    std::vector<std::string> const expected = {
        "a shown", "b shown",                      // both slide in together
        "a bubble in", "a speaks", "a silent",     // a's line
        "a bubble gone", "b bubble in",            // b already stands: its bubble fades in where it is
        "b speaks", "b silent",
        "a hidden", "b bubble gone", "c shown", "c bubble in",  // c takes a's place at once
        "c speaks", "c silent",
        "final null", "c bubble gone",             // the chain ends: everything slides out
        "b hidden", "c hidden", "completion c",    // the completion once c has slid out
    };
    EXPECT_EQ(m_log, expected);
    EXPECT_EQ(m_controller->GetCurrent(), nullptr);
    EXPECT_FLOAT_EQ(m_controller->Find(str("c"))->m_portraitPlacement.mMatrix.m[2][0], 0.0f);
    EXPECT_FLOAT_EQ(m_controller->Find(str("b"))->m_portraitPlacement.mMatrix.m[2][0], 500.0f);
}

TEST_F(ConversationTest, ClicksCutOnlyAPlayingVoice)
{
    Build(kConversation);
    m_controller->ShowDialog(str("a"), &m_completion, str(), &m_final);
    CharacterDialog* a = m_controller->Find(str("a"));
    m_controller->OnMouseDown(TPoint{1, 1});  // sliding in: nothing
    Tick();
    EXPECT_TRUE(a->m_shown);
    EXPECT_FALSE(a->m_bubbleShown);
    for (int i = 0; i < 64 && !a->m_speaking; ++i)
        Tick();
    ASSERT_TRUE(a->m_speaking);
    m_controller->OnMouseDown(TPoint{1, 1});
    EXPECT_FALSE(a->m_speaking);
    EXPECT_EQ(m_audio.log.back(), "stop " + std::to_string(a->m_voice));
    for (int i = 0; i < 64 && !m_controller->Find(str("b"))->m_bubbleShown; ++i)
        Tick();
    EXPECT_TRUE(m_controller->Find(str("b"))->m_bubbleShown);  // the conversation goes on
}

TEST_F(ConversationTest, PendingNextKeptThroughContinuesAndSwaps)
{
    Build("{ a = { image = 'hero', sound = 'va', nextdialog = 'b' },\n"
          "  b = { image = 'sage', sound = 'vb' },\n"
          "  z = { image = 'hero', sound = 'vz' } }");
    m_controller->ShowDialog(str("a"), &m_completion, str("z"), &m_final);
    EXPECT_EQ(m_controller->GetPendingFollowUp(), str("z"));
    Frames(600);
    std::vector<std::string> const expected = {
        "a shown", "b shown", "a bubble in", "a speaks", "a silent", "a bubble gone", "b bubble in",
        "b speaks", "b silent",
        "a hidden", "b bubble gone", "z shown", "z bubble in",  // the pending line swaps in for a
        "z speaks", "z silent", "final null", "z bubble gone", "b hidden", "z hidden", "completion z",
    };
    EXPECT_EQ(m_log, expected);
    EXPECT_EQ(m_controller->GetPendingFollowUp(), str());
}

TEST_F(ConversationTest, PendingNextDroppedWhenALineSlidesInAfresh)
{
    Build("{ x = { image = 'sage', sound = 'vx', nextdialog = 'y', leaveoncomplete = true },\n"
          "  y = { image = 'sage', sound = 'vy' },\n"
          "  z = { image = 'hero', sound = 'vz' } }");
    m_controller->ShowDialog(str("x"), &m_completion, str("z"), &m_final);
    Frames(600);
    std::vector<std::string> const expected = {
        "x shown", "x bubble in", "x speaks", "x silent", "x bubble gone",
        "x hidden", "y shown",        // x slid out, its side is free again: y slides in afresh
        "y bubble in", "y speaks", "y silent",
        "final null", "y bubble gone", "y hidden",      // z was dropped
        "completion y",  // only the dialogue last named: x's slide-out went on to y
    };
    EXPECT_EQ(m_log, expected);
    EXPECT_FALSE(m_controller->Find(str("z"))->m_shown);
}

TEST_F(ConversationTest, UnknownNamesAndReplacedDialogues)
{
    Build(kConversation);
    std::string const said =
        testsupport::ErrorLogOf([&] { m_controller->ShowDialog(str("nobody"), &m_completion, str(), &m_final); });
    EXPECT_NE(said.find("ERROR:nobody   FILE:characterdialogcontroller.cpp LINE:206"), std::string::npos) << said;
    EXPECT_EQ(m_controller->GetCurrent(), nullptr);

    // a hands over to c; then c is replaced while a still records it.
    CharacterDialog* a = m_controller->Find(str("a"));
    CharacterDialog* c = m_controller->Find(str("c"));
    a->m_shown = true;
    a->SwapWithDialog(c, nullptr);
    ASSERT_EQ(a->m_successor, c);
    auto again = Table("{ c = { image = 'sage', sound = 'vc2' } }");
    auto shared = Table(kShared);
    m_controller->AddDialogs(again.get(), shared.get());
    EXPECT_EQ(a->m_successor, nullptr);
    EXPECT_FALSE(m_controller->Find(str("c"))->m_left);  // the new one
    // A later fade-out of a's bubble must not reach the freed dialogue.
    a->m_shown = true;
    a->FadeOutBubble();
    Ticks(20);
    EXPECT_TRUE(a->m_shown);
}

TEST_F(ConversationTest, ScrimOnPixels)
{
    std::string shared = kShared;
    shared.insert(1, " scrim = { maxalpha = 0.5, fadetime = 100 }, soundenter = 'in', soundexit = 'out', ");
    Build("{ a = { image = 'hero' } }", shared.c_str());
    EXPECT_TRUE(m_controller->IsScrimEnabled());
    EXPECT_EQ(m_controller->GetScrimAlpha(), 0.0f);
    auto drawn = [&](TDrawSpec const& parent) {
        ClearScreen(TColor{1, 1, 1, 1});
        Frame([&] { m_controller->Draw(parent); });
    };
    drawn(TDrawSpec());
    EXPECT_EQ(Pixel(400, 300).mValue, 0xFFFFFFFFu);  // alpha 0: nothing

    m_controller->ShowDialog(str("a"), nullptr, str(), nullptr);
    EXPECT_EQ(m_audio.log.back(), "play " + std::to_string(m_audio.Id("in")));
    Ticks(10);
    EXPECT_FLOAT_EQ(m_controller->GetScrimAlpha(), 0.5f);
    drawn(TDrawSpec());
    // trunc(0.5 * 255) = 127 of black over white.
    EXPECT_NEAR(static_cast<int>(Pixel(400, 300).mValue & 0xFF), 128, 1);
    EXPECT_NEAR(static_cast<int>(Pixel(799, 599).mValue & 0xFF), 128, 1);

    // Moved by the parent's translation, faded by its alpha: trunc(0.5 * 255 * 0.5) = 63.
    drawn(TDrawSpec(TVec2(100, 50), 0.5f));
    EXPECT_EQ(Pixel(50, 20).mValue, 0xFFFFFFFFu);
    EXPECT_NEAR(static_cast<int>(Pixel(150, 80).mValue & 0xFF), 192, 1);

    // The line (without voice) ends after its reading time: the scrim fades
    // out, the exit sound plays.
    Ticks(250);
    EXPECT_EQ(m_controller->GetScrimAlpha(), 0.0f);
    EXPECT_NE(std::find(m_audio.log.begin(), m_audio.log.end(), "play " + std::to_string(m_audio.Id("out"))),
              m_audio.log.end());
}

TEST_F(ConversationTest, ConversationFrame)
{
    std::string shared = kShared;
    shared.insert(1, " scrim = { maxalpha = 0.6, fadetime = 100 }, ");
    Build("{ a = { image = 'hero', text = 'HELLO THERE', sound = 'va', nextdialog = 'b' },\n"
          "  b = { image = 'sage', text = 'WELCOME', sound = 'vb' } }", shared.c_str());
    m_controller->ShowDialog(str("a"), nullptr, str(), nullptr);
    for (int i = 0; i < 64 && !m_controller->Find(str("a"))->m_speaking; ++i)
        Tick();
    ClearScreen(TColor{0.9f, 0.85f, 0.7f, 1});
    Frame([&] {
        m_controller->Draw(TDrawSpec());
        m_controller->PostDraw(TDrawSpec());
    });
    SaveFrame("dialog-frame.png");
    EXPECT_EQ(Pixel(5, 595).mValue, 0xFFDC2828u);   // a's portrait, in front of the scrim
    EXPECT_EQ(Pixel(795, 595).mValue, 0xFF2828DCu); // b waits on the right
    EXPECT_NE(Pixel(400, 300).mValue, 0xFFE6D9B3u); // the scrim darkens the rest
}

}  // namespace
}  // namespace frameworktest
