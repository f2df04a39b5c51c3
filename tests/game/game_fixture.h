// The game suite's fixture: an assets folder of the test's own (a main
// script and a string table) and the game harness over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/core/settings.h"
#include "nblib/script/script.h"
#include "nblib/store/hiscore.h"
#include "nblib/store/prefs.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"
#include "tests/support/gameharness.h"
#include "tests/support/locationfixture.h"

namespace gametest {

namespace fs = std::filesystem;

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

    fs::path root;
    std::unique_ptr<GameHarness> harness;
};

}  // namespace gametest
