// Story panels on a real offscreen frame: the screens' fixture (window
// script, framework tick by hand, transform manager), the audio manager over
// a sound list of its own (no sound device: a voice never ends by itself,
// the tests end it by hand), the staged sans font and plain images in a
// temporary assets folder, and panel scripts written by the tests.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "framework/audio/audiomanager.h"
#include "framework/shell/storyboard.h"
#include "framework/shell/storyboardbubble.h"
#include "framework/shell/storyboardcell.h"
#include "framework/widgets/qfbutton.h"
#include "tests/framework/core/lua_fixture.h"
#include "tests/framework/screens/screens_fixture.h"
#include "tests/render/imagewriters.h"

namespace storyboardtest {

// Colours of the fixture's images.
constexpr unsigned char kGrey[4] = {128, 128, 128, 255};
constexpr unsigned char kRed[4] = {220, 30, 30, 255};
constexpr unsigned char kBlue[4] = {30, 30, 220, 255};
constexpr unsigned char kBlack[4] = {0, 0, 0, 255};

// A cell's description as a panel script writes it: bounds (0, 0, w, h) on
// the page at (x, y), the grey picture, one red colour layer filling it and
// the named bubbles (voices v1, v2 ... in turn).
inline std::string CellTable(std::string const& name, int x, int y, int w = 200, int h = 150, int bubbles = 1,
                             std::string const& extra = "")
{
    std::string order, tables;
    for (int i = 1; i <= bubbles; ++i) {
        std::string const b = "b" + std::to_string(i);
        order += "'" + b + "', ";
        tables += b + " = { bounds = { x = 10, y = 10, w = 120, h = 30 }, sound = 'v" + std::to_string(i) +
                  "', text = 'Line " + std::to_string(i) + "' }, ";
    }
    return name + " = { name = '" + name + "', bounds = { x = 0, y = 0, w = " + std::to_string(w) +
           ", h = " + std::to_string(h) + " }, location = { x = " + std::to_string(x) + ", y = " +
           std::to_string(y) + " }, greyscale = 'images/grey.png', " +
           "colorlayers = { order = { 'base' }, base = { image = 'images/red.png', x = 0, y = 0 } }, " +
           "speechbubbles = { order = { " + order + "}, " + tables + "}, " + extra + "}\n";
}

// The panel's shared cell settings: every time given in ms.
inline std::string CellInfo(std::string const& extra = "")
{
    return "cellinfo = { scaleactive = 1.2, scaleintro = 0.9, timeintro = 100, timecolorfade = 100,"
           " timeswitch = 100, timebubbleenddelay = 0, timeminimum = 0,"
           " speechinfo = { timeanimate = 50, alphaintro = 1, alphaoutro = 0,"
           "   font = { 'fonts/sans.mvec', 12, { 0, 0, 0, 1 } } },"
           " skiptext = { font = { 'fonts/sans.mvec', 12, { 1, 1, 1, 1 } }, w = 80, h = 20, text = 'Skip',"
           "   offset = 4, color = { 1, 1, 1, 1 }, hilight = { 1, 1, 0, 1 } }" +
           extra + " }";
}

class StoryboardTest : public frameworktest::ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        manager->AddWindowType(str("Storyboard"), Storyboard::ClassId());
        manager->AddWindowType(str("Button"), QFButton::ClassId());
        for (char const* sub : {"/assets/fonts", "/assets/audio", "/assets/scripts/illustrated_panels"})
            mkdir((mRoot + sub).c_str(), 0755);
        std::ifstream in(NB_BIN_DIR "/assets/fonts/sans.mvec", std::ios::binary);
        std::ofstream(mRoot + "/assets/fonts/sans.mvec", std::ios::binary) << in.rdbuf();
        WriteAsset("audio/snd.txt", "6,v1,1,v2,2,v3,3,v4,4,track,5,chime,6");
        WriteImage("images/grey.png", 200, 150, kGrey);
        WriteImage("images/red.png", 200, 150, kRed);
        WriteImage("images/blue.png", 200, 150, kBlue);
    }
    void TearDown() override
    {
        ScreensTest::TearDown();
        Singleton<AudioManager>::Destroy();
    }

    // The audio manager, once the files are visible.
    void StartAudio()
    {
        Scan();
        if (!AudioManager::m_instance)
            new AudioManager();
    }

    void WritePanel(std::string const& number, std::string const& text)
    {
        WriteAsset("scripts/illustrated_panels/" + number + ".lua", text);
    }
    // A panel of cells c1 .. cN side by side, in that order; crossfade marks
    // the named cells.
    static std::string Panel(int cells, std::string const& crossfades = "")
    {
        std::string text = "cellprogression = { initial = 'c1',\n";
        for (int i = 1; i <= cells; ++i) {
            std::string const name = "c" + std::to_string(i);
            text += "  " + name + " = { nextcell = '" + (i < cells ? "c" + std::to_string(i + 1) : "") + "'" +
                    (crossfades.find(name + ",") != std::string::npos ? ", crossfade = true" : "") + " },\n";
        }
        text += "}\n";
        for (int i = 1; i <= cells; ++i)
            text += CellTable("c" + std::to_string(i), 20 + (i - 1) % 3 * 260, 40 + (i - 1) / 3 * 280);
        return text;
    }

    // Opens the storyboard from a description (the inside of Storyboard{})
    // in a modal window of its own, "story"; the main loop starts first.
    // The game's functions count their calls in the window script.
    void Open(std::string const& description, std::string const& children = "")
    {
        StartAudio();
        if (!mStarted) {
            WriteAsset("scripts/mainloop.lua",
                       "gOrder = ''\n"
                       "function StoryboardComplete() gComplete = (gComplete or 0) + 1; gOrder = gOrder .. 'S' end\n"
                       "function ContinueForward() gContinue = (gContinue or 0) + 1; gOrder = gOrder .. 'C' end\n"
                       "return function()\n"
                       "  PushModal( 'title' )\n"
                       "  while true do WaitForMessage() end\n"
                       "end\n");
            Scan();
            ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
            Frames(2);
            mStarted = true;
        }
        Scan();
        Lua(("PushModal( 'story' ) MakeDialog{ Storyboard{ name = 'storyboard', x = 0, y = 0, w = 800, h = 600, " +
             description + children + " } }")
                .c_str());
        Frames(2);
        Tick(0);
    }
    // Closes the storyboard's modal window.
    void Close()
    {
        Lua("PopModal( 'story' )");
        Frames(1);
    }
    // The usual panel description with these timings.
    static std::string Description(std::string const& panel = "introdelay = 500, introtime = 1000",
                                   std::string const& extra = "")
    {
        return "panelnumber = '1', panel = { " + panel + " }, " + CellInfo() + ", " + extra;
    }
    Storyboard* Story() { return Find<Storyboard>("storyboard"); }
    StoryboardCell& Cell(size_t i) { return *Story()->GetCells().at(i); }
    // Ends the voice of the cell's last started bubble, as the audio
    // manager would.
    void EndVoice(StoryboardCell& cell) { cell.m_soundListener.OnComplete(nullptr, nullptr); }
    // Ticks (16 ms) while the condition holds, at most ten seconds.
    template <class F>
    int TickUntil(F done)
    {
        int ticks = 0;
        for (; ticks < 625 && !done(); ++ticks)
            Tick();
        return ticks;
    }
    void Post(int type)
    {
        manager->PostWindowMessage(new TMessage(type, str()));
        manager->DispatchMessages();
    }

    // Draws a frame; with NB_STORYBOARD_SHOTS naming a folder, also writes
    // it there as name.png (to look at the panel while working on it).
    void Shot(char const* name)
    {
        Draw();
        char const* folder = std::getenv("NB_STORYBOARD_SHOTS");
        if (!folder)
            return;
        TPngSpec png;
        png.width = kWidth;
        png.height = kHeight;
        png.colourType = 2;
        for (TColor32 const& p : mGL->Pixels(0, 0, kWidth, kHeight)) {
            png.samples.push_back(p.Red());
            png.samples.push_back(p.Green());
            png.samples.push_back(p.Blue());
        }
        TBytes const bytes = MakePng(png);
        std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary)
            .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Whether the drawn pixel is near the colour.
    bool Near(int x, int y, unsigned char const (&rgb)[4], int tolerance = 24)
    {
        TColor32 const p = Pixel(x, y);
        return std::abs(p.Red() - rgb[0]) <= tolerance && std::abs(p.Green() - rgb[1]) <= tolerance &&
               std::abs(p.Blue() - rgb[2]) <= tolerance;
    }

    frameworktest::LuaTables lua;
    bool mStarted = false;
};

}  // namespace storyboardtest
