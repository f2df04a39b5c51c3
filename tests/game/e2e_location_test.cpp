// The demo's first location played through by a player: the real program
// over the staged assets (offscreen, fake clock, openal-soft's wave driver
// capturing the sound), clicks whose points come from the location script
// and the objects' masks. Screenshots of each stage are kept in the build
// folder (e2e-location/).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplayscene.h"
#include "game/ewgameplayhud.h"
#include "game/gameplay.h"
#include "game/gamesettings.h"
#include "game/playerdata.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/lua/lualib.h"
#include "nblib/render/imagefile.h"
#include "nblib/store/hiscore.h"
#include "nblib/store/prefs.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "tests/support/gameharness.h"

namespace {

namespace fs = std::filesystem;

// An object of the location script: an item or an area, where it stands
// and the picture whose mask takes its clicks.
struct Spot {
    std::string name, scene, image, inventory;
    float x = 0, y = 0;
};

std::string Field(lua_State* L, int table, char const* key)
{
    lua_pushstring(L, key);
    lua_gettable(L, table);
    std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return s;
}

float Number(lua_State* L, int table, char const* key)
{
    lua_pushstring(L, key);
    lua_gettable(L, table);
    float const n = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return n;
}

// The items and areas of every scene of the location script, by name.
std::map<std::string, Spot> ReadLocation(fs::path const& script)
{
    std::map<std::string, Spot> spots;
    std::ifstream in(script, std::ios::binary);
    std::string const chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    lua_State* L = lua_open();
    luaopen_base(L);
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        ADD_FAILURE() << "cannot run " << script << ": " << (lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
        lua_close(L);
        return spots;
    }
    lua_pushstring(L, "scenes");
    lua_gettable(L, LUA_GLOBALSINDEX);
    int const scenes = lua_gettop(L);
    for (int s = 1, n = luaL_getn(L, scenes); s <= n; ++s) {
        lua_rawgeti(L, scenes, s);
        std::string const scene = lua_tostring(L, -1);
        lua_pop(L, 1);
        lua_pushstring(L, scene.c_str());
        lua_gettable(L, LUA_GLOBALSINDEX);
        int const table = lua_gettop(L);
        for (char const* kind : {"items", "areas"}) {
            lua_pushstring(L, kind);
            lua_gettable(L, table);
            int const list = lua_gettop(L);
            for (int i = 1, m = luaL_getn(L, list); i <= m; ++i) {
                lua_rawgeti(L, list, i);
                int const entry = lua_gettop(L);
                Spot spot{Field(L, entry, "name"), scene, Field(L, entry, "image"), Field(L, entry, "inventory"),
                          Number(L, entry, "x"), Number(L, entry, "y")};
                spots[spot.name] = spot;
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    return spots;
}

// The screen point of the opaque mask pixel nearest the mask's centre: the
// mask is one frame in size, centred on the object's position.
TPoint MaskPoint(Spot const& spot)
{
    std::string const file = spot.image + "_mask.png";
    unsigned char* pixels = nullptr;
    int w = 0, h = 0, side = 0, alpha = 0;
    if (!EzPngLoadImage(file.c_str(), &pixels, &w, &h, &side, nullptr, &alpha)) {
        ADD_FAILURE() << "no mask " << file;
        return TPoint{static_cast<int>(spot.x), static_cast<int>(spot.y)};
    }
    int best = -1, bx = 0, by = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (pixels[(y * side + x) * 4 + 3] < 128)
                continue;
            int const d = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2);
            if (best < 0 || d < best) {
                best = d;
                bx = x;
                by = y;
            }
        }
    EzPngFreeImage(pixels);
    EXPECT_GE(best, 0) << file << " has no opaque pixel";
    return TPoint{static_cast<int>(spot.x) - w / 2 + bx, static_cast<int>(spot.y) - h / 2 + by};
}

class LocationPlay : public ::testing::Test {
protected:
    LocationPlay()
    {
        shots = fs::path(NB_BIN_DIR).parent_path() / "e2e-location";
        fs::create_directories(shots);
        char pattern[] = "/tmp/nbe2eXXXXXX";
        work = mkdtemp(pattern);
        capture = work / "capture.wav";
        // The wave driver writes everything played to one file.
        std::ofstream(work / "alsoft.conf") << "[general]\ndrivers = wave\n[wave]\nfile = " << capture.string()
                                            << "\n";
        setenv("ALSOFT_CONF", (work / "alsoft.conf").c_str(), 1);
        spots = ReadLocation(fs::path(NB_BIN_DIR) / "assets" / "scripts" / "locations" / "1.lua");
        harness = std::make_unique<GameHarness>(fs::path(NB_BIN_DIR));
    }
    ~LocationPlay() override
    {
        harness.reset();
        std::error_code ec;
        fs::remove_all(work, ec);
    }

    static TWindowManager* Manager() { return TWindowManager::GetInstance(); }
    static Gameplay* Screen()
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        TWindow* w = top ? top->GetChildWindow(str("playscreen"), -1) : nullptr;
        return w && w->IsKindOf(Gameplay::ClassId()) ? static_cast<Gameplay*>(w) : nullptr;
    }
    static GameplayItem* Item(char const* name)
    {
        for (auto const& scene : Screen()->m_scenes)
            for (auto const& item : scene->m_items)
                if (item->m_name == str(name))
                    return item.get();
        return nullptr;
    }
    static GameplayArea* Area(char const* name)
    {
        for (auto const& scene : Screen()->m_scenes)
            for (auto const& area : scene->m_areas)
                if (area->m_name == str(name))
                    return area.get();
        return nullptr;
    }
    static std::string SceneName()
    {
        Gameplay* screen = Screen();
        return screen && screen->m_currentScene ? screen->m_currentScene->m_name.c_str() : "";
    }
    // Makes a player and selects it, as the profile screens would.
    static void MakePlayer(char const* name)
    {
        auto* settings = static_cast<StoreSettings*>(GameSettings::Get());
        int const user = static_cast<int>(settings->GetNumUsers());
        settings->GetPrefs()->SetStr(str("name"), str(name), user, true);
        settings->GetPrefs()->SetInt(str("curuser"), user, -1, true);
        settings->GetHiscores()->SetProperty(TNbHiscores::kCurrentPlayer, str(name));
    }

    // Steps until the play screen is back in play (state 0) with nothing
    // pending, at most limit frames; false when it never got there.
    bool Settle(GameHarness& game, int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            Gameplay* screen = Screen();
            if (screen && screen->m_state == Gameplay::kStatePlay && screen->m_pendingEvent.length() == 0 &&
                screen->m_pendingDialog.length() == 0 && screen->m_pendingScene.length() == 0)
                return true;
            if (!game.Step(1))
                return false;
        }
        return false;
    }
    void Click(GameHarness& game, TPoint p)
    {
        game.MoveTo(p.x, p.y);
        game.Step(2);
        game.ClickAt(p.x, p.y);
        game.Step(3);
    }
    void Shot(GameHarness& game, char const* name) { EXPECT_TRUE(game.GrabFrame(shots / name)) << name; }

    fs::path shots, work, capture;
    std::map<std::string, Spot> spots;
    std::unique_ptr<GameHarness> harness;
};

TEST_F(LocationPlay, TheLocationPlaysThrough)
{
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr) << "the demo opens on the play screen";
        game.Step(60);
        ASSERT_TRUE(Settle(game));
        EXPECT_EQ(SceneName(), "study");
        Shot(game, "01-start.png");

        TPoint const pt = MaskPoint(spots.at("lanternbase"));
        std::fprintf(stderr, "DBG point %d %d flags %x state %u broken %d gw %d paused %d\n", pt.x, pt.y, Item("lanternbase")->m_flags, Screen()->m_state, Screen()->IsBroken(), int(Screen()->GetState()), Screen()->m_paused);
        Click(game, pt);
        std::fprintf(stderr, "DBG after flags %x state %u\n", Item("lanternbase")->m_flags, Screen()->m_state);
        ASSERT_TRUE(Settle(game));
        EXPECT_TRUE(Item("lanternbase")->IsFound());
        Shot(game, "02-found.png");
    });
}

}  // namespace
