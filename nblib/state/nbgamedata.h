// The data side of the metrics handlers: the game-state values and timers
// that reached the handler, the total play time kept across runs in a small
// time file, and the metrics file that lines are appended to. Status blocks
// are named lists of values, written out as one metrics line.
#pragma once

#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "nblib/base/str.h"

class TNbGameData {
public:
    TNbGameData();

    // The data folder: "user:" or "common:", a folder inside them, or a disk
    // path that lies inside one of those two folders. Anything else is
    // refused (false) and changes nothing.
    bool SetPath(str directory);
    // A plain file name, with or without a leading "/". Anything else is
    // refused (false) and changes nothing.
    bool SetOutputFile(str name);
    void LoadElapsedTime();
    // Replaces the time file atomically; nothing before a folder is set.
    void SaveElapsedTime();
    unsigned int ElapsedTime() const;
    str GetTimeStamp() const;
    // Appends one metrics line to the metrics file; nothing before a folder
    // is set or when the file does not open.
    void Write(str name, std::vector<str> const& values);
    void UpdateTime(char const* key, char const* value);
    // A "%12d" text in a buffer shared by every record, valid until the
    // next call; current for keys that are not timer reads.
    char const* GetTime(char const* key, char const* current);

    // The line as written: name, ",", the time stamp (it ends in a line
    // feed), "," and a field per value, CR LF.
    str FormatLine(str name, std::vector<str> const& values) const;
    static str QuoteField(str const& value);
    static str QuoteName(str const& name);

    // The wall clock of the time stamps (tests fix it); null restores time().
    using TWallClock = std::time_t (*)();
    static void SetWallClock(TWallClock clock);

    std::map<str, str> mStates;
    std::map<str, int> mTimers;
    unsigned int mStartTime;
    unsigned int mElapsedBase;
    // Resource names ("user:sub/metrics.txt"); empty until a folder is set.
    str mPath;
    str mOutputFile;
    str mOutputPath;
    str mTimePath;

private:
    static str Join(str const& folder, str const& file);
};

class TNbGameData;

class TGameStateValue {
public:
    explicit TGameStateValue(str name) : mName(name) {}
    virtual ~TGameStateValue() {}
    virtual str GetValue(TNbGameData const& data) const = 0;

protected:
    str mName;
};

// The value a game-state key holds when the line is written.
class TStatusValue : public TGameStateValue {
public:
    using TGameStateValue::TGameStateValue;
    str GetValue(TNbGameData const& data) const override;
};

// A timer's current milliseconds.
class TElapsedTimeValue : public TGameStateValue {
public:
    using TGameStateValue::TGameStateValue;
    str GetValue(TNbGameData const& data) const override;
};

// A literal.
class TConstValue : public TGameStateValue {
public:
    using TGameStateValue::TGameStateValue;
    str GetValue(TNbGameData const& data) const override;
};

class TStatusBlock {
public:
    explicit TStatusBlock(str name = str()) : mName(name) {}
    virtual ~TStatusBlock() {}

    void SetName(str name) { mName = name; }
    str const& GetName() const { return mName; }
    void AddValue(std::shared_ptr<TGameStateValue> value) { mValues.push_back(std::move(value)); }
    void CollectGameStateValues(TNbGameData const& data, std::vector<str>& out) const;

private:
    str mName;
    std::vector<std::shared_ptr<TGameStateValue>> mValues;
};
