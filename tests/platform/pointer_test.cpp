// The game's hold on the system pointer: motion and entering reach the
// pointer listener, and the motion a warp makes never reaches the game.
#include "nblib/platform/entry.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"

#include "platform_fakes.h"

using namespace platformtest;

namespace {

std::function<void(TPlatform*)> gBody;
FakeEventSource* gSource = nullptr;

void TestMain(TPlatform* platform, char const*) {
    gBody(platform);
}

struct Listener : TPointerListener {
    void PointerMoved(TPoint const& p) override { moves.push_back({p.x, p.y}); }
    void PointerEntered() override { ++entered; }
    std::vector<std::pair<int, int>> moves;
    int entered = 0;
};

class Pointer : public ::testing::Test {
protected:
    void Run(std::function<void(TPlatform*)> body) {
        char name[] = "emberwick";
        char* argv[] = {name, nullptr};
        auto source = std::make_unique<FakeEventSource>(&log);
        gSource = source.get();
        gBody = std::move(body);
        NimbrelExecWith(1, argv, &TestMain, false, std::move(source));
    }
    TEvent Next(TPlatform* p) {
        TEvent e;
        p->GetEvent(&e);
        return e;
    }
    TempFolders folders;
    RecordingSeams seams;
    FakeEventSource::Log log;
};

} // namespace

TEST_F(Pointer, MotionAndEnteringReachTheListenerAndAWarpMakesNoMove) {
    Run([&](TPlatform* p) {
        Listener listener;
        p->SetPointerListener(&listener);
        gSource->Push(Motion(10, 20));
        gSource->Push(Window(SDL_WINDOWEVENT_ENTER));
        TEvent move = Next(p);
        EXPECT_EQ(move.type, TEvent::kMouseMove);
        EXPECT_EQ(move.point.x, 10);
        Next(p);
        EXPECT_EQ(listener.entered, 1);

        // The warp's own motion arrives: an idle frame, nobody hears of it.
        p->WarpCursor(TPoint{40, 50});
        gSource->Push(Motion(40, 50));
        EXPECT_EQ(Next(p).type, TEvent::kIdle);
        // The player's next motion to the same place is the player's.
        gSource->Push(Motion(40, 50));
        EXPECT_EQ(Next(p).type, TEvent::kMouseMove);
        // A warp whose motion never comes lets the next real one through.
        p->WarpCursor(TPoint{1, 1});
        gSource->Push(Motion(7, 8));
        EXPECT_EQ(Next(p).type, TEvent::kMouseMove);
        EXPECT_EQ(listener.moves, (std::vector<std::pair<int, int>>{{10, 20}, {40, 50}, {7, 8}}));

        p->SetPointerListener(nullptr);
        gSource->Push(Motion(3, 3));
        Next(p);
        EXPECT_EQ(listener.moves.size(), 3u);
    });
}
