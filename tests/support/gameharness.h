// The game harness: the real engine and the game's Main start-up on SDL's
// offscreen driver, with openal-soft's null driver, a fake clock (16 ms per
// idle frame), a temporary user folder and an assets folder the test chose.
// The test body runs between start-up and shutdown and drives the loop one
// event at a time; events go through SDL's own queue, as the system's would.
// A harness may run the game several times; the six framework singletons
// are gone between runs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

class TPlatform;

class GameHarness {
public:
    // assetsParent holds the "assets" folder the game reads.
    explicit GameHarness(std::filesystem::path assetsParent);
    ~GameHarness();
    GameHarness(GameHarness const&) = delete;
    GameHarness& operator=(GameHarness const&) = delete;

    // Starts the engine and Main's start-up, runs the body, shuts down (the
    // loop's end when the body ended it, Main's shutdown always) and
    // destroys the remaining singletons. The engine entry's result.
    int Run(std::function<void(GameHarness&)> const& body);

    // Queue input (window coordinates); Step hands it to the game.
    void MoveTo(int x, int y);
    void ClickAt(int x, int y);
    // The left button alone, for drags: MoveTo between them moves with the
    // button held.
    void Press(int x, int y);
    void Release(int x, int y);
    // An SDL key code, pressed and released.
    void Key(int sdlKey);
    // Text typed (UTF-8), as the system's text input delivers it.
    void Type(char const* utf8);
    // Runs n loop steps (each one event, or an idle frame when none is
    // queued); false once the loop has ended (later calls do nothing).
    bool Step(int n);
    // Holds idle frames to another clock's pace (in ms; the sound device's,
    // while a check listens to what plays): from now on, an idle frame waits
    // until that clock has moved on from its reading now at least as far as
    // the fake clock has since. A clock that stands still for seconds (no
    // device) ends the pacing. Null: frames run free again.
    void PaceTo(std::function<double()> clockMs);
    // Steps until everything queued has been handed on and an idle frame
    // followed (input may arrive as several events or between frames);
    // false once the loop has ended.
    bool Settle();
    bool Ended() const { return m_ended; }
    // Main's shutdown now, while the engine still runs (the body may look
    // at what it left); Run does it after the body otherwise.
    void ShutDown();
    // The last frame shown, written as an RGBA PNG; false without a frame.
    bool GrabFrame(std::filesystem::path const& png);
    // The colour of one pixel of the last frame shown (window coordinates,
    // top-left origin); false without a frame or outside it.
    bool ReadPixel(int x, int y, unsigned char rgba[4]);

    TPlatform* Platform() const { return m_platform; }
    std::filesystem::path UserFolder() const;
    // The fake clock, in ms.
    static unsigned int Now();

private:
    static void Trampoline(TPlatform* platform, char const* commandLine);
    void Button(int x, int y, bool down);
    // One event handed to the loop; true when it was an idle frame.
    bool StepOnce();
    // Waits until the paced clock has caught up with the fake clock.
    void WaitForPace();
    static GameHarness* ms_running;

    std::filesystem::path m_assetsParent;
    std::filesystem::path m_dataHome;
    std::function<void(GameHarness&)> const* m_body = nullptr;
    TPlatform* m_platform = nullptr;
    bool m_ended = false;
    bool m_shutDown = false;
    bool m_buttonHeld = false;
    std::function<double()> m_pace;
    double m_paceFrom = 0;
    unsigned int m_paceFakeFrom = 0;
};
