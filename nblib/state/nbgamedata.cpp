/*
 * Keeps the metrics data: game-state values and timers, the play time carried across runs in a
 * four-byte time file, and the resource paths of the metrics and time files. SetPath accepts a
 * folder only as a "user:" or "common:" resource name or as a disk path inside those folders, and
 * derives both file paths from it; until it succeeds those paths stay empty, and loading, saving
 * and writing do nothing. Each timer is one int: a non-negative value is stopped milliseconds, and
 * a negative one is a running timer holding its accumulated time minus its start tick. Write turns
 * a block's values into one comma-separated line through FormatLine and appends it.
 */
#include "nblib/state/nbgamedata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nblib/base/clock.h"
#include "nblib/files/file.h"
#include "nblib/store/atomic_save.h"

namespace {

constexpr char const* kElapsedTime = "elapsed-time";
// The length of kElapsedTime; the two must change together, since TimerKey and UpdateTime compare
// only this many characters.
constexpr unsigned int kElapsedTimeLength = 12;
constexpr char const* kTimeFile = "/time.dat";

// Null until SetWallClock is given a clock; GetTimeStamp then falls back to std::time.
TNbGameData::TWallClock gWallClock = nullptr;

// Shared by every record, as the readers expect.
char gTimeBuffer[128];

// With noCase the comparison uses strncasecmp. A text shorter than the prefix never matches, so
// the compare never reads past its end.
bool HasPrefix(str const& text, char const* prefix, bool noCase = false) {
    size_t const n = std::strlen(prefix);
    if (text.length() < n) return false;
    return noCase ? strncasecmp(text.c_str(), prefix, n) == 0 : std::strncmp(text.c_str(), prefix, n) == 0;
}

// Bytes below 0x20 and DEL count; the cast to unsigned char keeps bytes 0x80 and up from reading
// as negative.
bool HasControl(str const& text) {
    for (unsigned int i = 0; i < text.length(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7f) return true;
    return false;
}

// A folder name below user: or common:, without leading or trailing '/'.
bool CleanSubfolder(str rest, str* out) {
    while (rest.length() > 0 && rest[0] == '/') rest = rest.substr(1);
    while (rest.length() > 0 && rest[rest.length() - 1] == '/') rest = rest.substr(0, rest.length() - 1);
    // Resource names use a colon to mark a folder such as "user:", so a colon inside the subfolder
    // is refused.
    if (HasControl(rest) || rest.find(':') != str::npos) return false;
    // An empty rest skips the name check and stands for the top folder itself. Example: "/a/b/" is
    // trimmed to "a/b".
    if (rest.length() > 0 && !nbIsContainedName(rest)) return false;
    *out = rest;
    return true;
}

// The resource folder for a disk path inside the given folder.
bool InsideFolder(str const& path, str const& folder, char const* prefix, str* out) {
    // An unset folder (empty) never matches. Example: path "/home/u/data/sub" inside folder
    // "/home/u/data" gives rest "/sub" and then "user:sub".
    if (folder.length() == 0 || !HasPrefix(path, folder.c_str())) return false;
    str rest = path.substr(folder.length());
    // The rest must begin at a separator, so folder "/home/u/data" does not claim
    // "/home/u/database".
    if (rest.length() > 0 && rest[0] != '/') return false;
    str clean;
    if (!CleanSubfolder(rest, &clean)) return false;
    *out = str(prefix) + clean;
    return true;
}

int TimerValue(int stored) {
    // A running timer adds the current tick back in unsigned arithmetic, so tick wrap-around
    // cancels out. Example: 300 ms stored, started at tick 5000, gives -4700; at tick 5200 this
    // reads -4700 + 5200 = 500.
    return stored >= 0 ? stored : static_cast<int>(static_cast<unsigned int>(stored) + nbPlatformTimer());
}

// The timer a "elapsed-time?name" key names; false for none.
bool TimerKey(char const* key, str* name) {
    if (std::strncmp(key, kElapsedTime, kElapsedTimeLength) != 0) return false;
    // The name starts after the prefix and one separator character. Example: "elapsed-time?level"
    // gives "level"; "elapsed-time?" alone gives false.
    if (std::strlen(key) <= kElapsedTimeLength + 1) return false;
    *name = str(key + kElapsedTimeLength + 1);
    return true;
}

} // namespace

void TNbGameData::SetWallClock(TWallClock clock) {
    gWallClock = clock;
}

// The session clock starts at construction; mElapsedBase adds the time from earlier runs once
// LoadElapsedTime reads it.
TNbGameData::TNbGameData()
    : mStartTime(nbPlatformTimer()), mElapsedBase(0), mOutputFile("/metrics.txt") {}

str TNbGameData::Join(str const& folder, str const& file) {
    // "user:" + "/metrics.txt" is "user:metrics.txt".
    if (folder.length() > 0 && folder[folder.length() - 1] == ':') return folder + file.substr(1);
    return folder + file;
}

bool TNbGameData::SetPath(str directory) {
    str folder;
    str rest;
    // The prefix is matched in any case but written back in lower case. Example: "USER:/saves/"
    // becomes "user:saves".
    if (HasPrefix(directory, "user:", true) || HasPrefix(directory, "common:", true)) {
        unsigned int const colon = directory.find(':');
        if (!CleanSubfolder(directory.substr(colon + 1), &rest)) return false;
        folder = (HasPrefix(directory, "user:", true) ? str("user:") : str("common:")) + rest;
    } else if (directory.length() > 0 && directory[0] == '/' && !HasControl(directory)) {
        if (!InsideFolder(directory, TFile::mUserDir, "user:", &folder) &&
            !InsideFolder(directory, TFile::mCommonDir, "common:", &folder))
            return false;
    } else {
        return false;
    }
    // The three paths change together and only after every check passed, so a refused directory
    // leaves the old ones in place.
    mPath = folder;
    mOutputPath = Join(mPath, mOutputFile);
    mTimePath = Join(mPath, str(kTimeFile));
    return true;
}

bool TNbGameData::SetOutputFile(str name) {
    // Only one leading slash is removed: "//x" keeps a slash and is refused below. Example:
    // "/stats.csv" is stored as "/stats.csv".
    if (name.length() > 0 && name[0] == '/') name = name.substr(1);
    if (name.length() == 0 || HasControl(name) || name.find('/') != str::npos || name.find('\\') != str::npos ||
        name.find(':') != str::npos || name == str(".") || name == str(".."))
        return false;
    mOutputFile = str("/") + name;
    // Nothing is written at the root of the file system: without a folder
    // the path stays empty.
    if (mPath.length() > 0) mOutputPath = Join(mPath, mOutputFile);
    return true;
}

void TNbGameData::LoadElapsedTime() {
    if (mTimePath.length() == 0) return;
    std::vector<unsigned char> bytes;
    // Anything but exactly four bytes, including a missing file, leaves the base as it was.
    if (!nbReadWholeResource(mTimePath, bytes, 4) || bytes.size() != 4) return;
    // Little-endian, the order SaveElapsedTime writes.
    mElapsedBase = static_cast<unsigned int>(bytes[0]) | static_cast<unsigned int>(bytes[1]) << 8 |
                   static_cast<unsigned int>(bytes[2]) << 16 | static_cast<unsigned int>(bytes[3]) << 24;
}

void TNbGameData::SaveElapsedTime() {
    if (mTimePath.length() == 0) return;
    // The total is the base plus this session's time. Example: 0x00012345 is saved as the bytes 45
    // 23 01 00.
    unsigned int const total = ElapsedTime();
    unsigned char const bytes[4] = {static_cast<unsigned char>(total), static_cast<unsigned char>(total >> 8),
                                    static_cast<unsigned char>(total >> 16), static_cast<unsigned char>(total >> 24)};
    nbAtomicSaveResource(mTimePath, bytes, sizeof bytes, false);
}

unsigned int TNbGameData::ElapsedTime() const {
    // Unsigned subtraction keeps the session time right across a wrap of the platform tick.
    return nbPlatformTimer() - mStartTime + mElapsedBase;
}

str TNbGameData::GetTimeStamp() const {
    static char const* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static char const* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t const now = gWallClock ? gWallClock() : std::time(nullptr);
    std::tm local{};
    // A failed conversion writes all-zero fields, which the modulo indexing below still maps to
    // the first day and month names.
    if (!localtime_r(&now, &local)) std::memset(&local, 0, sizeof local);
    // asctime's own layout, spelled out so that no locale or year range
    // changes it.
    char text[96];
    // The modulo steps keep both array indexes in range even for out-of-range tm fields.
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[(local.tm_wday % 7 + 7) % 7],
                  kMonths[(local.tm_mon % 12 + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  1900 + local.tm_year);
    return str("The current date/time is: ") + str(text);
}

str TNbGameData::QuoteField(str const& value) {
    // A value is left bare only when it starts with a digit. Example: 42 stays 42, while -5 and an
    // empty value are quoted.
    bool quote = value.length() == 0 || value[0] < '0' || value[0] > '9';
    str body;
    for (unsigned int i = 0; i < value.length(); ++i) {
        char const c = value[i];
        // A comma splits a field; a quote, CR or LF would let a value end
        // the line and forge another.
        if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
        body += c;
        // A quote is doubled inside the field. Example: a"b becomes "a""b".
        if (c == '"') body += '"';
    }
    return quote ? str("\"") + body + str("\"") : body;
}

// Unlike QuoteField, a name is quoted only for a comma, quote, CR or LF; a name without them is
// returned as is.
str TNbGameData::QuoteName(str const& name) {
    for (unsigned int i = 0; i < name.length(); ++i) {
        char const c = name[i];
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            str body;
            for (unsigned int j = 0; j < name.length(); ++j) {
                body += name[j];
                if (name[j] == '"') body += '"';
            }
            return str("\"") + body + str("\"");
        }
    }
    return name;
}

str TNbGameData::FormatLine(str name, std::vector<str> const& values) const {
    // The time stamp carries its own line feed, so a record holds a bare LF inside; the post code
    // ends lines only at CR LF.
    str line = QuoteName(name) + str(",") + GetTimeStamp();
    for (str const& value : values) line += str(",") + QuoteField(value);
    return line + str("\r\n");
}

void TNbGameData::Write(str name, std::vector<str> const& values) {
    if (mOutputPath.length() == 0) return;
    str const line = FormatLine(name, values);
    TFile file;
    // The file is opened in append mode for each line; a failed open drops the line without any
    // report.
    if (!file.Open(mOutputPath, kFileAppend)) return;
    file.Write(line.c_str(), line.length());
}

void TNbGameData::UpdateTime(char const* key, char const* value) {
    if (std::strncmp(key, kElapsedTime, kElapsedTimeLength) == 0) {
        str name;
        // The stored value is set straight from the text, so a negative number makes the timer
        // running.
        if (TimerKey(key, &name)) mTimers[name] = std::atoi(value);
        return;
    }
    unsigned int const now = nbPlatformTimer();
    // The first use of a key creates a stopped timer at zero.
    int& t = mTimers[str(key)];
    // "0" stops a running timer, and leaves a stopped one alone. Any text starting with "restart"
    // starts again from zero. Any other value starts a stopped timer from its time so far.
    // Example: stopped at 300 and set to "1" at tick 5000 gives -4700.
    if (std::strcmp(value, "0") == 0) {
        if (t < 0) t = static_cast<int>(static_cast<unsigned int>(t) + now);
    } else if (std::strncmp(value, "restart", 7) == 0) {
        t = -static_cast<int>(now);
    } else if (t >= 0) {
        t = static_cast<int>(static_cast<unsigned int>(t) - now);
    }
}

char const* TNbGameData::GetTime(char const* key, char const* current) {
    str name;
    if (!TimerKey(key, &name)) return current;
    // Reading an unknown name creates it through operator[] as a stopped zero timer.
    std::snprintf(gTimeBuffer, sizeof gTimeBuffer, "%12d", TimerValue(mTimers[name]));
    return gTimeBuffer;
}

str TStatusValue::GetValue(TNbGameData const& data) const {
    auto it = data.mStates.find(mName);
    // A key never set gives an empty text.
    return it == data.mStates.end() ? str() : it->second;
}

str TElapsedTimeValue::GetValue(TNbGameData const& data) const {
    auto it = data.mTimers.find(mName);
    // find rather than operator[], so a missing timer reads "0" without being created.
    if (it == data.mTimers.end()) return str("0");
    return str::getFormatted("%d", TimerValue(it->second));
}

str TConstValue::GetValue(TNbGameData const&) const {
    return mName;
}

void TStatusBlock::CollectGameStateValues(TNbGameData const& data, std::vector<str>& out) const {
    // The values are appended in the order added; out is not cleared first.
    for (auto const& value : mValues) out.push_back(value->GetValue(data));
}
