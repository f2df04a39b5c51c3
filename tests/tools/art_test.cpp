// The demo's built art: what every location script names is staged beside
// the program, its objects fit their inventories, and every hit mask lies
// over frame 0 of its animation. And hitmask itself refuses an animation whose
// frames do not share the animation's registration point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/screens/particlefunctions.h"
#include "nblib/files/file.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/lua/lualib.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/particlecollection.h"
#include "tools/anmtool/anmwrite.h"

namespace {

std::string const kAssets = std::string(NB_BIN_DIR) + "/assets/";

bool Exists(std::string const& rel)
{
    std::ifstream f(kAssets + rel, std::ios::binary);
    return f.good();
}

// The location script's data, read through our own Lua.
struct TLocation {
    struct Item {
        std::string name, inventory, image;
        std::vector<int> parts;
        double x = 0, y = 0;
    };
    struct Inventory {
        std::string name, image;
        int partcount = 0;
    };
    std::vector<Inventory> inventories;
    std::vector<Item> items;
    std::vector<std::string> animated;  // areas' pictures
    std::vector<std::string> pictures;  // layers' pictures
    std::vector<std::string> effects;   // particle descriptions
    std::vector<std::string> sounds;
};

std::string Field(lua_State* L, int table, char const* key)
{
    lua_pushstring(L, key);
    lua_gettable(L, table);
    std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return s;
}

// Calls f with each element of list t[key] on the top of the stack.
template <typename F>
void Each(lua_State* L, int table, char const* key, F f)
{
    lua_pushstring(L, key);
    lua_gettable(L, table);
    int list = lua_gettop(L);
    if (lua_istable(L, list)) {
        for (int i = 1, n = luaL_getn(L, list); i <= n; ++i) {
            lua_rawgeti(L, list, i);
            f(lua_gettop(L));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

bool ReadLocation(std::string const& file, TLocation* out, std::string* error)
{
    lua_State* L = lua_open();
    luaopen_base(L);
    luaopen_table(L);
    luaopen_string(L);
    luaopen_math(L);
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string chunk = text.str();
    // A location may run a shared script by its name in the assets
    // (dofile( "scripts/compact.lua" )), as the game's file system finds it.
    lua_register(L, "dofile", [](lua_State* S) -> int {
        std::ifstream shared(kAssets + luaL_checkstring(S, 1), std::ios::binary);
        std::stringstream body;
        body << shared.rdbuf();
        std::string const code = body.str();
        if (!shared || luaL_loadbuffer(S, code.data(), code.size(), lua_tostring(S, 1)) != 0)
            return lua_error(S);
        lua_call(S, 0, LUA_MULTRET);
        return lua_gettop(S) - 1;
    });
    bool const ran = in && luaL_loadbuffer(L, chunk.data(), chunk.size(), file.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
    if (!ran) {
        *error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "cannot run";
        lua_close(L);
        return false;
    }
    Each(L, LUA_GLOBALSINDEX, "inventory", [&](int t) {
        lua_pushstring(L, "partcount");
        lua_gettable(L, t);
        out->inventories.push_back({Field(L, t, "name"), Field(L, t, "image"), int(lua_tonumber(L, -1))});
        lua_pop(L, 1);
    });
    auto sounds = [&](int t) {
        Each(L, t, "sounds", [&](int s) { out->sounds.push_back(lua_tostring(L, s)); });
    };
    Each(L, LUA_GLOBALSINDEX, "scenes", [&](int s) {
        lua_pushvalue(L, s);
        lua_gettable(L, LUA_GLOBALSINDEX);
        int scene = lua_gettop(L);
        Each(L, scene, "items", [&](int t) {
            TLocation::Item item{Field(L, t, "name"), Field(L, t, "inventory"), Field(L, t, "image"), {}};
            Each(L, t, "inventoryparts", [&](int p) { item.parts.push_back(int(lua_tonumber(L, p))); });
            for (double* at : {&item.x, &item.y}) {
                lua_pushstring(L, at == &item.x ? "x" : "y");
                lua_gettable(L, t);
                *at = lua_tonumber(L, -1);
                lua_pop(L, 1);
            }
            out->items.push_back(item);
        });
        Each(L, scene, "areas", [&](int t) {
            out->animated.push_back(Field(L, t, "image"));
            lua_pushstring(L, "sounds");
            lua_gettable(L, t);
            if (lua_istable(L, -1)) {
                lua_pushnil(L);
                while (lua_next(L, -2)) {
                    sounds(lua_gettop(L));
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
        });
        Each(L, scene, "layers", [&](int t) { out->pictures.push_back(Field(L, t, "image")); });
        Each(L, scene, "particles", [&](int t) { out->effects.push_back(Field(L, t, "script")); });
        Each(L, scene, "sounds", sounds);
        lua_pop(L, 1);
    });
    Each(L, LUA_GLOBALSINDEX, "soundeffects", sounds);
    lua_close(L);
    return true;
}

std::set<std::string> SoundNames()
{
    std::ifstream f(kAssets + "audio/snd.txt");
    std::stringstream text;
    text << f.rdbuf();
    std::set<std::string> names;
    std::string part;
    int index = 0;
    while (std::getline(text, part, ',')) {
        if (index > 0 && index % 2 == 1)
            names.insert(part);
        ++index;
    }
    return names;
}

// Every location script staged, by file name ("1.lua", "2.lua", ...), found
// when the tests run: each location is checked as soon as it lands.
std::vector<std::string> LocationScripts()
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto const& entry : std::filesystem::directory_iterator(kAssets + "scripts/locations", ec))
        if (entry.path().extension() == ".lua")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

class Location : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(ReadLocation(kAssets + "scripts/locations/" + GetParam(), &loc, &error)) << error;
    }
    // The animations the script names: areas, items and inventories.
    std::vector<std::string> Animations() const
    {
        std::vector<std::string> animated = loc.animated;
        for (auto const& item : loc.items)
            animated.push_back(item.image);
        for (auto const& inv : loc.inventories)
            animated.push_back(inv.image);
        return animated;
    }
    TLocation loc;
};

INSTANTIATE_TEST_SUITE_P(Every, Location, ::testing::ValuesIn(LocationScripts()),
                         [](::testing::TestParamInfo<std::string> const& info) {
                             return "location" + info.param.substr(0, info.param.size() - 4);
                         });

// The demo has its locations, and location 1 among them.
TEST(Locations, AreStaged)
{
    std::vector<std::string> const files = LocationScripts();
    EXPECT_NE(std::find(files.begin(), files.end(), "1.lua"), files.end());
}

// What the build generates is read by whoever runs the game, not only by
// the user who built it: every staged file and folder is open to others.
TEST(StagedAssets, AreReadableByEveryone)
{
    namespace fs = std::filesystem;
    fs::path const staged = fs::path(NB_BIN_DIR) / "assets";
    std::vector<std::string> closed;
    int files = 0;
    for (auto const& entry : fs::recursive_directory_iterator(staged)) {
        fs::perms const perms = fs::status(entry.path()).permissions();
        bool const folder = entry.is_directory();
        files += folder ? 0 : 1;
        bool const open = (perms & fs::perms::others_read) != fs::perms::none &&
                          (!folder || (perms & fs::perms::others_exec) != fs::perms::none);
        if (!open)
            closed.push_back(fs::relative(entry.path(), staged).string());
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(closed.empty()) << closed.size() << " closed to others, first: " << closed.front();
}

TEST_P(Location, EveryPictureMaskAndSoundItNamesIsStaged)
{
    std::vector<std::string> animated = Animations();
    ASSERT_FALSE(animated.empty());
    for (auto const& image : animated) {
        EXPECT_TRUE(Exists(image + ".xml")) << image;
        EXPECT_TRUE(Exists(image + ".png")) << image;
        EXPECT_TRUE(Exists(image + "_mask.png")) << image;
    }
    ASSERT_FALSE(loc.pictures.empty());
    for (auto const& picture : loc.pictures)
        EXPECT_TRUE(Exists(picture)) << picture;
    // Particle descriptions are named from the program's folder.
    for (auto const& effect : loc.effects) {
        ASSERT_EQ(effect.rfind("assets/", 0), 0u) << effect;
        EXPECT_TRUE(Exists(effect.substr(7))) << effect;
    }
    std::set<std::string> listed = SoundNames();
    EXPECT_TRUE(listed.count("click") && listed.count("music")) << "the title screen's sounds";
    // A compact location (one room) may be without ambient sounds.
    for (auto const& sound : loc.sounds)
        EXPECT_TRUE(listed.count(sound)) << sound;
}

// Every inventory's parts are filled by exactly one item each, and its
// picture has the whole, the holder and one frame per part; every item lies
// in the window above the play screen's bar (y 490), where it can be seen.
TEST_P(Location, ItemsFillEachInventoryExactlyOnce)
{
    ASSERT_FALSE(loc.inventories.empty());
    ASSERT_FALSE(loc.items.empty());
    for (auto const& inv : loc.inventories) {
        EXPECT_GE(inv.partcount, 1);
        EXPECT_LE(inv.partcount, 7) << inv.name;
        std::multiset<int> filled;
        for (auto const& item : loc.items)
            if (item.inventory == inv.name)
                filled.insert(item.parts.begin(), item.parts.end());
        std::multiset<int> expected;
        for (int p = 1; p <= inv.partcount; ++p)
            expected.insert(p);
        EXPECT_EQ(filled, expected) << inv.name;
        TAnimationDesc desc;
        ASSERT_TRUE(nbToolReadAnimation((kAssets + inv.image + ".xml").c_str(), &desc)) << inv.image;
        EXPECT_EQ(desc.mFrameCount, inv.partcount + 2) << inv.image;
    }
    for (auto const& item : loc.items) {
        bool known = false;
        for (auto const& inv : loc.inventories)
            known = known || inv.name == item.inventory;
        EXPECT_TRUE(known) << item.name;
        EXPECT_TRUE(item.x > 0 && item.x < 800 && item.y > 0 && item.y < 490) << item.name << " at " << item.x << ","
                                                                               << item.y;
    }
}

// A mask is frame 0's alpha at frame 0's size, and every frame is drawn
// on the animation's own registration point, where the engine centres it.
// The objects drawn in thin strokes have theirs grown round the strokes:
// over all of frame 0 and more.
TEST_P(Location, EveryHitMaskLiesOverFrameZero)
{
    std::set<std::string> const thin = {"location01/items/handle", "location02/items/bellpin",
                                        "location02/items/compassneedle", "location03/items/strap",
                                        "compact/items/04scissors", "compact/items/05hook",
                                        "compact/items/05rowlock", "compact/items/06wheat",
                                        "compact/items/06spindle", "compact/items/07beads",
                                        "compact/items/07keyring", "compact/items/07snuffer",
                                        "compact/items/08shears", "compact/items/09dividers"};
    std::vector<std::string> animated = Animations();
    for (auto const& image : animated) {
        TAnimationDesc desc;
        TToolImage sheet, mask;
        ASSERT_TRUE(nbToolReadAnimation((kAssets + image + ".xml").c_str(), &desc)) << image;
        ASSERT_TRUE(nbToolReadPng((kAssets + image + ".png").c_str(), &sheet)) << image;
        ASSERT_TRUE(nbToolReadPng((kAssets + image + "_mask.png").c_str(), &mask)) << image;
        ASSERT_FALSE(desc.mFrames.empty());
        for (TAnimFrame const& f : desc.mFrames) {
            EXPECT_EQ(f.mRegX, desc.mRegX) << image;
            EXPECT_EQ(f.mRegY, desc.mRegY) << image;
        }
        TAnimFrame const& f = desc.mFrames[0];
        ASSERT_EQ(mask.width, f.mW) << image;
        ASSERT_EQ(mask.height, f.mH) << image;
        bool const grown = thin.count(image) > 0;
        int differ = 0, opaque = 0, drawn = 0;
        for (int y = 0; y < f.mH; ++y) {
            for (int x = 0; x < f.mW; ++x) {
                unsigned char a = sheet.rgba[((size_t(f.mY + y) * size_t(sheet.width)) + size_t(f.mX + x)) * 4 + 3];
                unsigned char m = mask.rgba[(size_t(y) * size_t(f.mW) + size_t(x)) * 4 + 3];
                differ += grown ? m < a : a != m;
                opaque += m > 0;
                drawn += a > 0;
            }
        }
        EXPECT_EQ(differ, 0) << image;
        EXPECT_GT(opaque, 0) << image << " has nothing to click";
        if (grown) {
            EXPECT_GT(opaque, drawn * 3 / 2) << image << " is found beside its strokes";
        }
    }
}

// The garden's fireflies: the description compiles, and its flies are born
// around the point the scene gives, stay near it and glow within 0 to 1.
TEST(GardenFireflies, GlowAroundTheirLocus)
{
    TFile::ScanFolderForResources((kAssets + "fx").c_str(), "fx/");
    ParticleVector locus;
    locus.m_value = TVec4(470, 400, 0, 0);
    locus.m_size = 2;
    TLuaParticleSystem system;
    ASSERT_LT(system.RegisterDataSource("dLocus", &locus), 0);
    ASSERT_TRUE(system.Init("assets/fx/fireflies.lua"));
    bool glowed = false;
    for (int frame = 0; frame < 400; ++frame) {
        system.Update(16);
        for (float const* p : system.GetParticles()->GetLive()) {
            EXPECT_NEAR(p[0], 470.0f, 400.0f);
            EXPECT_NEAR(p[1], 400.0f, 200.0f);
            EXPECT_GE(p[8], 0.0f);
            EXPECT_LE(p[8], 1.0f);
            glowed = glowed || p[8] > 0.6f;
        }
    }
    EXPECT_GT(system.GetParticleCount(), 5u);
    EXPECT_LE(system.GetParticleCount(), 24u);
    EXPECT_TRUE(glowed);
}

// hitmask on a small fixture: two 4x2 frames whose alpha differs, first
// sharing the animation's point, then with the second frame moved.
TEST(HitMask, CopiesFrameZeroAndRefusesFramesOffTheRegistrationPoint)
{
    std::string dir = ::testing::TempDir() + "hitmask_test/";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    std::vector<TToolImage> frames(2);
    for (int i = 0; i < 2; ++i) {
        frames[i].width = 4;
        frames[i].height = 2;
        frames[i].rgba.assign(4 * 2 * 4, 0);
        for (int p = 0; p < 8; ++p)
            frames[i].rgba[size_t(p) * 4 + 3] = static_cast<unsigned char>(i == 0 ? p * 30 : 255);
    }
    auto write = [&](int secondRegX, int animationRegX = 2) {
        TAnimationDesc desc;
        TToolImage sheet;
        nbPackSheet(frames, 2, 1, &sheet, &desc);
        desc.mRegX = animationRegX;
        desc.mRegY = 1;
        for (auto& f : desc.mFrames) {
            f.mRegX = 2;
            f.mRegY = 1;
        }
        desc.mFrames[1].mRegX = secondRegX;
        desc.mImageFile = "sheet.png";
        std::string text = nbAnimXmlText(desc);
        std::ofstream(dir + "anim.xml", std::ios::binary) << text;
        return nbToolWritePng((dir + "sheet.png").c_str(), sheet);
    };
    std::string run = std::string(NB_BIN_DIR) + "/hitmask " + dir + "anim.xml " + dir + "mask.png 2>" + dir + "err";
    auto said = [&] {
        std::ifstream in(dir + "err");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    ASSERT_TRUE(write(2));
    ASSERT_EQ(std::system(run.c_str()), 0);
    TToolImage mask;
    ASSERT_TRUE(nbToolReadPng((dir + "mask.png").c_str(), &mask));
    ASSERT_EQ(mask.width, 4);
    ASSERT_EQ(mask.height, 2);
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(mask.rgba[size_t(p) * 4 + 3], p * 30) << p;
        EXPECT_EQ(mask.rgba[size_t(p) * 4], 255) << p;
    }

    // Grown by one pixel: each pixel takes the highest alpha of itself and
    // its four neighbours; a growth that is no small whole number is refused.
    std::string const grow = std::string(NB_BIN_DIR) + "/hitmask " + dir + "anim.xml " + dir + "grown.png ";
    ASSERT_EQ(std::system((grow + "1").c_str()), 0);
    TToolImage grown;
    ASSERT_TRUE(nbToolReadPng((dir + "grown.png").c_str(), &grown));
    ASSERT_EQ(grown.width, 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            int best = 0;
            for (auto [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                if (x + dx >= 0 && x + dx < 4 && y + dy >= 0 && y + dy < 2)
                    best = std::max(best, ((y + dy) * 4 + x + dx) * 30);
            EXPECT_EQ(grown.rgba[size_t(y * 4 + x) * 4 + 3], best) << x << "," << y;
        }
    for (char const* bad : {"x", "-1", "33", "2px"})
        EXPECT_NE(std::system((grow + bad + " 2>/dev/null").c_str()), 0) << bad;

    // Refused, each with the packing that mends it.
    ASSERT_TRUE(write(3));
    EXPECT_NE(std::system(run.c_str()), 0);
    EXPECT_NE(said().find("frame 1 is registered at 3,1, frame 0 at 2,1; pack the frames with the same --reg X,Y"),
              std::string::npos)
        << said();
    ASSERT_TRUE(write(2, 0));
    EXPECT_NE(std::system(run.c_str()), 0);
    EXPECT_NE(said().find("the frames are registered at 2,1, the animation at 0,1; pack them with anmtool's "
                          "--origin 2,1"),
              std::string::npos)
        << said();
}

// anmtool pack warns of frames of different sizes and of a frame 0 nothing
// shows in; hitmask --help is no error. make-animation passes the warning on,
// naming the drawing's frame rather than a temporary file.
TEST(AnimationTools, WarnOfFramesNoClickCanTake)
{
    std::string dir = ::testing::TempDir() + "anmtool_warn_test/";
    ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
    auto frame = [&](char const* name, int w, int h, unsigned char alpha) {
        TToolImage image;
        image.width = w;
        image.height = h;
        image.rgba.assign(size_t(w) * h * 4, 0);
        for (size_t p = 3; p < image.rgba.size(); p += 4)
            image.rgba[p] = alpha;
        return nbToolWritePng((dir + name).c_str(), image);
    };
    ASSERT_TRUE(frame("a.png", 4, 4, 255));
    ASSERT_TRUE(frame("b.png", 6, 4, 255));
    ASSERT_TRUE(frame("clear.png", 4, 4, 0));
    auto run = [&](std::string const& command, std::string* err) {
        int const status = std::system((command + " 2>" + dir + "err").c_str());
        std::ifstream in(dir + "err");
        err->assign(std::istreambuf_iterator<char>(in), {});
        return WEXITSTATUS(status);
    };
    std::string const anmtool = std::string(NB_BIN_DIR) + "/anmtool pack -o " + dir + "out.xml ";
    std::string err;
    EXPECT_EQ(run(anmtool + dir + "a.png " + dir + "a.png", &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(run(anmtool + dir + "a.png " + dir + "b.png", &err), 0);
    EXPECT_NE(err.find("anmtool: warning: frame 1 (" + dir + "b.png) is 6x4, frame 0 is 4x4: frames of one "
                       "animation should be one size"),
              std::string::npos)
        << err;
    EXPECT_EQ(run(anmtool + dir + "clear.png " + dir + "a.png", &err), 0);
    EXPECT_NE(err.find("anmtool: warning: frame 0 (" + dir + "clear.png) is wholly transparent"), std::string::npos)
        << err;

    EXPECT_EQ(run(std::string(NB_BIN_DIR) + "/hitmask --help >/dev/null", &err), 0);
    EXPECT_EQ(run(std::string(NB_BIN_DIR) + "/hitmask", &err), 2);

    // A drawing whose frame 0 shows nothing: only the class f1 is drawn.
    if (std::system("command -v rsvg-convert >/dev/null") != 0)
        GTEST_SKIP() << "rsvg-convert is not installed";
    std::ofstream(dir + "empty.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                                        "<rect class=\"frame f1\" width=\"8\" height=\"8\" fill=\"red\"/></svg>";
    EXPECT_EQ(run(std::string(NB_SOURCE_DIR) + "/tools/make-animation --bin " + NB_BIN_DIR + " --frames 2 " + dir +
                      "empty.svg " + dir + "empty",
                  &err),
              0);
    EXPECT_NE(err.find("frame 0 (" + dir + "empty.svg, frame 0) is wholly transparent"), std::string::npos) << err;
}

}  // namespace
