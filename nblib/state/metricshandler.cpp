/*
 * Turns game-state writes into metrics blocks. A small state machine reads "begin-status",
 * "begin-session" and "begin-elapsed-N" keys to open a block, "add-state", "add-timer" and
 * "add-value" to fill it, and any "end-" key to close it. Status blocks are written when they
 * close, session blocks at handler shutdown, and elapsed blocks once the elapsed minutes reach
 * theirs. That last check runs on every write, read and query. Other keys are recorded in the game
 * data and passed on.
 */
#include "nblib/state/metricshandler.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool StartsWith(char const* text, char const* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

TMetricsGameStateHandler::TMetricsGameStateHandler()
    : mState(kIdle), mReady(false), mCurrentBlock(nullptr) {}

TMetricsGameStateHandler::~TMetricsGameStateHandler() {
    mGameData.SaveElapsedTime();
}

// An empty command means the key was taken by the block machinery, so it is consumed; other keys
// return false and still reach later handlers and the store.
bool TMetricsGameStateHandler::SetState(char const* key, char const* value) {
    CheckElapsedTime();
    str const command = ProcessCommands(key, value);
    if (command.length() == 0) return true;
    if (command == str("commondatadir")) return false;
    if (command == str("userdatadir") || command == str("outputfile")) {
        bool const accepted =
            command == str("userdatadir") ? mGameData.SetPath(str(value)) : mGameData.SetOutputFile(str(value));
        // A refused folder or name changes nothing. Elapsed blocks wait
        // until there is a folder to write them to.
        if (accepted) {
            mGameData.LoadElapsedTime();
            // Elapsed blocks are only written once an output path exists.
            mReady = mGameData.mOutputPath.length() > 0;
        }
        return false;
    }
    mGameData.UpdateTime(key, value);
    mGameData.mStates[str(key)] = str(value);
    return false;
}

char const* TMetricsGameStateHandler::GetState(char const* key, char const* current) {
    CheckElapsedTime();
    return mGameData.GetTime(key, current);
}

bool TMetricsGameStateHandler::QueryRestartMode() {
    return NoAnswer();
}

bool TMetricsGameStateHandler::QueryJumpToMenu() {
    return NoAnswer();
}

bool TMetricsGameStateHandler::QueryMuteGame() {
    return NoAnswer();
}

bool TMetricsGameStateHandler::QueryPauseGame() {
    return NoAnswer();
}

bool TMetricsGameStateHandler::NoAnswer() {
    // Every query is a moment to write the elapsed blocks that are due.
    CheckElapsedTime();
    return false;
}

void TMetricsGameStateHandler::ShutdownHandler() {
    for (auto& entry : mSessionBlocks) WriteStatusBlock(entry.second, mGameData);
    TGameStateHandler::ShutdownHandler();
}

str TMetricsGameStateHandler::ProcessCommands(char const* key, char const* value) {
    str result;
    switch (mState) {
    case kIdle: result = ProcessNoBlock(key, value); break;
    case kSkipping: result = ProcessNullBlock(key, value); break;
    default: result = ProcessBlock(key, value); break;
    }
    // Any key that leaves a block open is consumed, even an unknown one; inside a session block,
    // for example, "score" is swallowed and never stored.
    return mState == kIdle ? result : str();
}

str TMetricsGameStateHandler::ProcessNoBlock(char const* key, char const* value) {
    if (std::strcmp(key, "begin-status") == 0) {
        mState = kStatusBlock;
        mStatusBlock = std::make_unique<TStatusBlock>(str(value));
        mCurrentBlock = mStatusBlock.get();
        return str();
    }
    if (std::strcmp(key, "begin-session") == 0) {
        mState = kSessionBlock;
        // Indexing by name means that a second "begin-session" with the same name adds to the
        // existing block.
        mCurrentBlock = &mSessionBlocks[str(value)];
        mCurrentBlock->SetName(str(value));
        return str();
    }
    if (StartsWith(key, "begin-elapsed")) {
        mState = kElapsedBlock;
        unsigned int const minutes =
            std::strlen(key) > 14 ? static_cast<unsigned int>(std::atoi(key + 14)) : 0u;
        if (minutes == 0) {
            // No block receives what follows, up to the next "end-" key.
            mCurrentBlock = nullptr;
            WriteError(str("Incorrect time value in: ") + str(key));
        } else if (minutes > mGameData.mElapsedBase / 60000u) {
            mCurrentBlock = &mElapsedBlocks[minutes];
            mCurrentBlock->SetName(str(value));
        } else {
            mState = kSkipping;
            mCurrentBlock = &mNullBlock;
        }
        return str();
    }
    return str(key);
}

str TMetricsGameStateHandler::ProcessBlock(char const* key, char const* value) {
    if (StartsWith(key, "end-")) {
        if (mState == kStatusBlock && mStatusBlock) {
            // A status block is written once, at its close, and then dropped.
            WriteStatusBlock(*mStatusBlock, mGameData);
            mStatusBlock.reset();
        }
        mCurrentBlock = nullptr;
        mState = kIdle;
        return str();
    }
    std::shared_ptr<TGameStateValue> added;
    if (std::strcmp(key, "add-state") == 0)
        added = std::make_shared<TStatusValue>(str(value));
    else if (std::strcmp(key, "add-timer") == 0)
        added = std::make_shared<TElapsedTimeValue>(str(value));
    else if (std::strcmp(key, "add-value") == 0)
        added = std::make_shared<TConstValue>(str(value));
    else
        return str(key);
    // With no current block (a bad minute count, or an elapsed block already written), the value
    // is dropped, but the key is still consumed.
    if (mCurrentBlock) mCurrentBlock->AddValue(added);
    return str();
}

// A skipped block consumes every key up to its "end-".
str TMetricsGameStateHandler::ProcessNullBlock(char const* key, char const*) {
    if (StartsWith(key, "end-")) {
        mState = kIdle;
        mCurrentBlock = nullptr;
        return str();
    }
    return str(key);
}

void TMetricsGameStateHandler::WriteError(str text) {
    mGameData.Write(str("TVantorHandlerError"), std::vector<str>{text});
}

void TMetricsGameStateHandler::CheckElapsedTime() {
    // Writes entries from the first one for as long as it is due. An elapsed time of 125,000 gives
    // 2 minutes, so a block for 2 is written and one for 3 waits.
    while (mReady && !mElapsedBlocks.empty()) {
        auto first = mElapsedBlocks.begin();
        if (mGameData.ElapsedTime() / 60000u < first->first) return;
        // An elapsed block still open takes no more values once written.
        if (mCurrentBlock == &first->second) mCurrentBlock = nullptr;
        WriteStatusBlock(first->second, mGameData);
        mElapsedBlocks.erase(first);
    }
}

TVantorHandler::~TVantorHandler() {
    CheckElapsedTime();
    mGameData.SaveElapsedTime();
}

void TVantorHandler::WriteStatusBlock(TStatusBlock& block, TNbGameData& data) {
    // Without an output path nothing is collected or written.
    if (data.mOutputPath.length() == 0) return;
    std::vector<str> values;
    block.CollectGameStateValues(data, values);
    data.Write(block.GetName(), values);
}

TPostMetricsHandler::~TPostMetricsHandler() {
    CheckElapsedTime();
    mGameData.SaveElapsedTime();
}

// The caller owns the result; RegisterHandler adopts it.
TGameStateHandler* VantorHandlerFactory() {
    return new TVantorHandler;
}

TGameStateHandler* PostMetricsHandlerFactory() {
    return new TPostMetricsHandler;
}
