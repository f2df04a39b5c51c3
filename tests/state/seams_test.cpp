// The facade's game-state seams: which handler is registered, and that
// stopping writes the session lines and the time file and makes no store
// again.
#include "nblib/state/gamestateseams.h"
#include "nblib/state/metricshandler.h"
#include "tests/state/statetest.h"

using namespace statetest;

TEST_F(StateTest, StartRegistersAtMostOneHandlerAndStopWritesTheFiles) {
    struct Case { bool vantor, post; int handlers; bool postHandler; } const cases[] = {
        {false, false, 0, false}, {true, false, 1, false}, {false, true, 1, true}, {true, true, 1, false}};
    TGameStateSeams seams;
    for (auto const& c : cases) {
        TGameState::Reopen();
        TGameState::Create(nullptr);  // no platform here: made as the facade would
        seams.StartGameState(c.vantor, c.post);
        ASSERT_EQ(static_cast<int>(TGameStateData::mHandlers.size()), c.handlers);
        if (c.handlers) {
            EXPECT_EQ(dynamic_cast<TPostMetricsHandler*>(TGameStateData::mHandlers[0]) != nullptr, c.postHandler);
        }
        seams.StopGameState();
        EXPECT_EQ(TGameState::GetInstance(), nullptr);
    }

    TGameState::Reopen();
    TGameState* store = TGameState::Create(nullptr);
    seams.StartGameState(false, true);
    store->SetState(str("userdatadir"), str("user:"));
    store->SetState(str("begin-session"), str("session"));
    store->SetState(str("add-value"), str("v"));
    store->SetState(str("end-session"), str(""));
    gNow += 5;
    seams.StopGameState();
    EXPECT_EQ(ReadText(User("metrics.txt")), std::string("session,") + kStamp + ",\"v\"\r\n");
    EXPECT_EQ(ReadText(User("time.dat")), std::string("\x05\0\0\0", 4));
    SetState(str("k"), str("v"));  // no store, none made
    EXPECT_EQ(TGameState::GetInstance(), nullptr);
}
