// Fakes for the platform suites: a scripted event source, seams that record
// what the platform asks of the subsystems above it, a temporary assets and
// data folder, and builders of SDL events.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "nblib/base/config.h"
#include "nblib/files/datafolders.h"
#include "nblib/platform/event.h"
#include "nblib/platform/eventsource.h"
#include "nblib/platform/seams.h"
#include "nblib/script/task.h"

// Lets failed expectations on str values show the text in quotes.
inline void PrintTo(str const& text, std::ostream* os) {
    *os << '"' << text.c_str() << '"';
}

namespace platformtest {

namespace fs = std::filesystem;

// Hands out scripted events; when the script runs out every wait times out.
class FakeEventSource : public TEventSource {
public:
    // One scripted answer to Wait: the result to return and, only for kGotEvent, the event to copy
    // out.
    struct Step {
        EWait result;
        SDL_Event event;
    };
    // Kept by the test so it can check, after the platform runs, the millisecond values asked of
    // each sleep and wait, in call order.
    struct Log {
        std::vector<unsigned int> sleeps;
        std::vector<unsigned int> waits;
    };

    // The log is not owned and must outlive the source; the event loop tests keep it in their
    // fixture.
    explicit FakeEventSource(Log* log) : mLog(log) {}

    void Push(SDL_Event const& e) { mSteps.push_back({kGotEvent, e}); }
    void PushTimeout() { mSteps.push_back({kTimedOut, SDL_Event{}}); }
    void PushStopped() { mSteps.push_back({kStopped, SDL_Event{}}); }

    // Records every requested timeout before answering, including calls made after the script is
    // empty. Steps come out first in, first out, and the event is written only for kGotEvent, so a
    // timeout or stop leaves the caller's event as it was.
    EWait Wait(unsigned int milliseconds, SDL_Event* event) override {
        mLog->waits.push_back(milliseconds);
        if (mSteps.empty()) return kTimedOut;
        Step step = mSteps.front();
        mSteps.pop_front();
        if (step.result == kGotEvent) *event = step.event;
        return step.result;
    }
    void Sleep(unsigned int milliseconds) override { mLog->sleeps.push_back(milliseconds); }
    unsigned int Modifiers() override { return modifiers; }
    TPoint Mouse() override { return mouse; }

    // Set by the test; Modifiers and Mouse return these as they stand on every call.
    unsigned int modifiers = 0;
    TPoint mouse;

private:
    Log* mLog;
    std::deque<Step> mSteps;
};

// Records every call the platform makes into the subsystems above it. The
// objects it "makes" are addresses of its own members, never dereferenced.
class RecordingSeams : public TEngineSeams {
public:
    // Installs itself as the seams on construction and installs null on destruction, so destroying
    // any instance clears whatever is installed at that moment.
    RecordingSeams() { Install(this); }
    ~RecordingSeams() override { Install(nullptr); }

    // Names of calls in the order made; tests compare whole lists, so the exact strings matter.
    std::vector<std::string> calls;
    // Optional hook run right after each name is recorded, letting a test inspect global state at
    // that moment.
    std::function<void(std::string const&)> onCall;
    // HandleNotifications only bumps this counter and adds nothing to calls.
    int notices = 0;

    TWindowManager* NewWindowManager() override {
        Note("NewWindowManager");
        // The returned pointer is the address of an int member, cast; nothing may use it as a real
        // window manager.
        return reinterpret_cast<TWindowManager*>(&mWindowManager);
    }
    void DeleteWindowManager(TWindowManager*) override { Note("DeleteWindowManager"); }
    void AttachWindowScript(TWindowManager*) override { Note("AttachWindowScript"); }
    void EnableStringTable(TWindowManager*, bool on) override {
        Note(on ? "EnableStringTable" : "DisableStringTable");
    }
    void CloseRequested(TWindowManager*) override { Note("CloseRequested"); }
    void CreateScreen(TWindowManager*, unsigned int w, unsigned int h) override {
        Note("CreateScreen " + std::to_string(w) + "x" + std::to_string(h));
    }
    void CreateRenderer() override { Note("CreateRenderer"); }
    void ShutDownRenderer() override { Note("ShutDownRenderer"); }
    void RebuildDisplay() override { Note("RebuildDisplay"); }
    void DeleteVectorDraw() override { Note("DeleteVectorDraw"); }
    TSoundManager* NewSoundManager() override {
        Note("NewSoundManager");
        return reinterpret_cast<TSoundManager*>(&mSoundManager);
    }
    bool InitSound(TSoundManager*) override {
        Note("InitSound");
        // Always reports success.
        return true;
    }
    void HandleNotifications(TSoundManager*) override { ++notices; }
    void AppActivate(TSoundManager*, bool active) override {
        Note(active ? "AppActivate 1" : "AppActivate 0");
    }
    void DeleteSoundManager(TSoundManager*) override { Note("DeleteSoundManager"); }
    void RegisterOggDataSource() override { Note("RegisterOggDataSource"); }
    // Records both flags as digits, vantor first: "StartGameState 01" means vantor off and post
    // on.
    void StartGameState(bool vantor, bool post) override {
        Note(std::string("StartGameState ") + (vantor ? "1" : "0") + (post ? "1" : "0"));
    }
    void StopGameState() override { Note("StopGameState"); }
    void PostMetrics() override { Note("PostMetrics"); }

    // Every recorded call passes through here, so onCall sees each name after it is already in
    // calls.
    void Note(std::string const& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }

private:
    int mWindowManager = 0;
    int mSoundManager = 0;
};

// A task that counts its runs and says when it is deleted.
class CountingTask : public TTask {
public:
    // The seams must outlive the task, because the destructor notes its deletion there.
    CountingTask(RecordingSeams* seams, std::string name) : mSeams(seams), mName(std::move(name)) {}
    ~CountingTask() override { mSeams->Note("delete " + mName); }
    // Fails the test if asked in any context but kFramePass; otherwise always ready.
    bool Ready(ETaskContext context) override {
        EXPECT_EQ(context, kFramePass);
        return true;
    }
    // Returns true on each run; runs counts them.
    bool DoTask() override {
        ++runs;
        return true;
    }
    int runs = 0;

private:
    RecordingSeams* mSeams;
    std::string mName;
};

// A working folder with assets/, and a data home for the user and common
// folders, both removed afterwards. The configuration store starts empty.
class TempFolders {
public:
    // mkdtemp fills in the X's in place, so the pattern must be a writable array. The data home is
    // redirected through XDG_DATA_HOME, and any earlier value is kept for the destructor to
    // restore.
    TempFolders() {
        char pattern[] = "/tmp/nbplatformXXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "work" / "assets");
        fs::create_directories(root / "data");
        char const* old = getenv("XDG_DATA_HOME");
        mHadDataHome = old != nullptr;
        if (old) mOldDataHome = old;
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        TDataFolders::SetWorkDirOverride(str((root / "work").c_str()));
        // Starts each test from an empty configuration store.
        TConfig::Clear();
    }
    // Undoes the constructor: clears the work folder override, restores or unsets XDG_DATA_HOME,
    // removes the tree and empties the configuration again.
    ~TempFolders() {
        TDataFolders::SetWorkDirOverride(str());
        if (mHadDataHome)
            setenv("XDG_DATA_HOME", mOldDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(root, ec);
        TConfig::Clear();
    }

    // Names may hold subfolders, as in scripts/intro.lua; parent folders are made first, and the
    // file is written in binary so the text is stored byte for byte.
    void WriteAsset(std::string const& name, std::string const& text) {
        fs::path path = root / "work" / "assets" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path root;

private:
    bool mHadDataHome = false;
    std::string mOldDataHome;
};

// A string table of one row, in the spreadsheet form the table reads.
inline std::string StringTableXml(std::string const& id, std::string const& text) {
    // id and text are pasted in unescaped, so they must not hold XML markup characters.
    return "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
           "<Row><Cell><Data ss:Type=\"String\">" +
           id +
           "</Data></Cell>"
           "<Cell><Data ss:Type=\"String\">" +
           text +
           "</Data></Cell></Row>"
           "</Table></Worksheet></Workbook>";
}

// SDL events, built without SDL running.
inline SDL_Event Key(SDL_Keycode sym, bool down = true, bool repeat = false) {
    // Zeroed first so every field the builder leaves unset is zero, since SDL is not running to
    // fill anything in.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    return e;
}

inline SDL_Event Text(char const* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the buffer, and the zeroed event keeps the last byte as
    // the terminator, so longer text is cut short.
    strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

inline SDL_Event Button(bool down, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

inline SDL_Event Wheel(int x, int y, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    // Every wheel event carries the same pointer position, 7,9.
    e.wheel.mouseX = 7;
    e.wheel.mouseY = 9;
    return e;
}

inline SDL_Event Window(Uint8 event, Uint32 windowId = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = windowId;
    return e;
}

// For events whose type alone matters, such as SDL_QUIT.
inline SDL_Event Plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

} // namespace platformtest
