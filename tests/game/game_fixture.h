// The game suite's fixture: an assets folder of the test's own (a main
// script and a string table) and the game harness over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/audio/audiomanager.h"
#include "framework/core/settings.h"
#include "nblib/platform/platform.h"
#include "nblib/sound/soundbackend.h"
#include "nblib/sound/soundmanager.h"
#include "nblib/script/script.h"
#include "nblib/store/hiscore.h"
#include "nblib/store/prefs.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"
#include "tests/framework/audio/audio_wave_fixture.h"
#include "tests/support/gameharness.h"
#include "tests/support/locationfixture.h"

namespace gametest {

namespace fs = std::filesystem;

// The music's playing records, read without holding the music.
inline std::vector<SoundPlayData*> MusicRecords()
{
    AudioManager* audio = AudioManager::m_instance;
    unsigned int const id = audio->Add(str("music"), true);
    Sound* sound = audio->GetSound(id);
    std::vector<SoundPlayData*> records = sound ? sound->m_instances : std::vector<SoundPlayData*>();
    audio->Delete(id, false);
    return records;
}

class GameTest : public ::testing::Test {
protected:
    GameTest()
    {
        char pattern[] = "/tmp/nbgameassetsXXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "assets" / "scripts");
        WriteAsset("strings.xml",
                   "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
                   "<Row><Cell><Data ss:Type=\"String\">windowtitle</Data></Cell>"
                   "<Cell><Data ss:Type=\"String\">Emberwick Test</Data></Cell></Row>"
                   "</Table></Worksheet></Workbook>");
        harness = std::make_unique<GameHarness>(root);
    }
    ~GameTest() override
    {
        harness.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void WriteAsset(std::string const& name, std::string const& text)
    {
        fs::path path = root / "assets" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void WriteMainLoop(std::string const& text) { WriteAsset("scripts/mainloop.lua", text); }
    // A PNG of one colour (r, g, b, a bytes).
    void WriteImage(std::string const& name, int width, int height, unsigned char const (&rgba)[4])
    {
        unsigned int const argb = static_cast<unsigned int>(rgba[3]) << 24 |
                                  static_cast<unsigned int>(rgba[0]) << 16 |
                                  static_cast<unsigned int>(rgba[1]) << 8 | rgba[2];
        locationtest::WriteFlatPng(root / "assets", name, argb, width, height);
    }
    // A file the build staged for the demo (fonts, sounds, art), copied in
    // under its own name or another.
    void CopyStaged(std::string const& name, std::string const& as = std::string())
    {
        fs::path const to = root / "assets" / (as.empty() ? name : as);
        fs::create_directories(to.parent_path());
        fs::copy_file(fs::path(NB_BIN_DIR) / "assets" / name, to, fs::copy_options::overwrite_existing);
    }

    // Pixels of the frame shown, every second one within the rectangle,
    // that the test accepts (rgba bytes).
    template <class F>
    static int CountPixels(GameHarness& game, TRect const& r, F accept)
    {
        int count = 0;
        unsigned char rgba[4];
        for (int y = r.top; y < r.bottom; y += 2)
            for (int x = r.left; x < r.right; x += 2)
                count += game.ReadPixel(x, y, rgba) && accept(rgba);
        return count;
    }

    // The colours of the frame shown, every step-th pixel within the
    // rectangle, row by row (black where a pixel cannot be read).
    static std::vector<std::array<unsigned char, 3>> RectPixels(GameHarness& game, TRect const& r, int step = 2)
    {
        std::vector<std::array<unsigned char, 3>> pixels;
        unsigned char rgba[4];
        for (int y = r.top; y < r.bottom; y += step)
            for (int x = r.left; x < r.right; x += step)
                pixels.push_back(game.ReadPixel(x, y, rgba) ? std::array<unsigned char, 3>{rgba[0], rgba[1], rgba[2]}
                                                            : std::array<unsigned char, 3>{});
        return pixels;
    }

    static TWindowManager* Manager() { return TWindowManager::GetInstance(); }
    static TScript* Script() { return Manager()->GetScript()->GetScript(); }
    static double Number(char const* name) { return Script()->GetGlobalNumber(str(name)); }
    static std::string String(char const* name) { return Script()->GetGlobalString(str(name)).c_str(); }
    static void Lua(char const* text) { ASSERT_EQ(Script()->DoLuaString(str(text)), 0) << text; }

    // A modal window of the name on top of the stack.
    static TModalWindow* PushModal(char const* name)
    {
        auto* modal = new TModalWindow();
        modal->SetName(str(name));
        Manager()->PushModal(modal);
        return modal;
    }
    // Makes a player and selects it (the profile screens' work).
    static void MakePlayer(char const* name)
    {
        auto* settings = Settings::m_instance;
        int const user = static_cast<int>(settings->GetNumUsers());
        settings->GetPrefs()->SetStr(str("name"), str(name), user, true);
        settings->GetPrefs()->SetInt(str("curuser"), user, -1, true);
        settings->GetHiscores()->SetProperty(TNbHiscores::kCurrentPlayer, str(name));
    }

    // What a wave capture holds plays on the sound device's clock, while the
    // game keeps the fake clock and draws its frames as fast as the machine
    // lets it, faster or slower than the device plays. A check that listens
    // notes where the capture stands by these, never by frame counts.

    // The sample the sound device has reached (the capture's clock, at the
    // capture's rate); 0 without a device.
    static size_t CaptureAt()
    {
        TSoundManager* sound = TPlatform::GetInstance()->GetSoundManager();
        return sound && sound->HasDevice() ? size_t(sound->GetBackend()->GetClock() * audiotest::kRate / 1000000000)
                                           : 0;
    }
    // Whether a sound of the sound list plays (its name without options).
    static bool Playing(char const* name)
    {
        return AudioManager::m_instance && AudioManager::m_instance->GetStatus(str(name)) == 1;
    }
    // Steps until the condition holds, at most `limit` frames; *at is then
    // the capture's sample before the frame in which it came true: what that
    // frame started is heard from there on, however long it took to draw.
    // False when it never came true; now when it held already.
    template <class F>
    static bool StepUntilNoted(GameHarness& game, F condition, int limit, size_t* at)
    {
        *at = CaptureAt();
        for (int i = 0; i < limit && !condition(); ++i) {
            *at = CaptureAt();
            if (!game.Step(1))
                break;
        }
        return condition();
    }
    // From now on (while what a check listens for plays) the frames are held
    // to the device's pace: the game's timeline of a sound, and what it
    // starts or stops by it, then lasts no shorter than the sound is heard.
    // Off, the frames run free again.
    static void PaceToDevice(GameHarness& game, bool on)
    {
        if (on)
            game.PaceTo([] { return double(CaptureAt()) * 1000.0 / audiotest::kRate; });
        else
            game.PaceTo(nullptr);
    }

    fs::path root;
    std::unique_ptr<GameHarness> harness;
};

}  // namespace gametest
