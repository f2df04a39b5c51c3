// The metrics game-state handlers. Scripts drive them through plain
// SetState calls: "userdatadir" and "outputfile" say where the files go,
// "begin-status", "begin-session" and "begin-elapsed <minutes>" open blocks
// that "add-state", "add-timer" and "add-value" fill and a key beginning with
// "end-" closes; every other key is mirrored into the game data, where it is
// also a timer.
#pragma once

#include <map>
#include <memory>

#include "nblib/state/gamestate.h"
#include "nblib/state/nbgamedata.h"

class TMetricsGameStateHandler : public TGameStateHandler {
public:
    TMetricsGameStateHandler();
    // Saves the time file. The elapsed blocks due are written by the
    // concrete handler's destructor: this one can no longer reach its writer.
    ~TMetricsGameStateHandler() override;

    bool SetState(char const* key, char const* value) override;
    char const* GetState(char const* key, char const* current) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPauseGame() override;
    // Writes every session block.
    void ShutdownHandler() override;
    virtual void WriteStatusBlock(TStatusBlock& block, TNbGameData& data) = 0;

    // Writes each elapsed block whose minutes the total play time reached.
    void CheckElapsedTime();

    TNbGameData const& GetGameData() const { return mGameData; }

protected:
    enum EState { kIdle, kSessionBlock, kStatusBlock, kElapsedBlock, kSkipping };

    str ProcessCommands(char const* key, char const* value);
    str ProcessNoBlock(char const* key, char const* value);
    str ProcessBlock(char const* key, char const* value);
    str ProcessNullBlock(char const* key, char const* value);
    void WriteError(str text);
    // The metrics handlers answer no query.
    bool NoAnswer();

    TNbGameData mGameData;
    EState mState;
    // True once a folder is set: elapsed blocks are written only then.
    bool mReady;
    // Not owning, but for the status block, which mStatusBlock holds.
    TStatusBlock* mCurrentBlock;
    std::unique_ptr<TStatusBlock> mStatusBlock;
    std::map<str, TStatusBlock> mSessionBlocks;
    std::map<unsigned int, TStatusBlock> mElapsedBlocks;
    TStatusBlock mNullBlock;
};

// The pre-release feedback handler: appends each block to the metrics file.
class TVantorHandler : public TMetricsGameStateHandler {
public:
    ~TVantorHandler() override;
    void WriteStatusBlock(TStatusBlock& block, TNbGameData& data) override;
};

// Collects the metrics that are posted at exit.
class TPostMetricsHandler : public TVantorHandler {
public:
    ~TPostMetricsHandler() override;
};

TGameStateHandler* VantorHandlerFactory();
TGameStateHandler* PostMetricsHandlerFactory();
