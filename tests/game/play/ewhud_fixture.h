// The game display's fixture: the display built by the window script from a
// description of the play screen's kind (hint meter, journal button far
// above the display), flat images made at test time, inventories of the
// game's kind and ticks that step the display as the framework does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/play/ewgameplayhud.h"
#include "game/play/ewgameplayinventory.h"
#include "nblib/window/modalwindow.h"
#include "tests/game/play/hud_fixture.h"
#include "tests/support/topmodal.h"

namespace ewhudtest {

constexpr unsigned int kRed = 0xFF0000;

// The display at (0, 500), 800 x 100. The meter's image at (100, 520),
// 20 x 60, its bounds the whole image; the journal button a 40 x 40 red
// frame centred on (400, 100), far above the display.
inline std::string HudKeys(char const* hint = nullptr, char const* journal = nullptr)
{
    std::string keys =
        "name = 'hud', x = 0, y = 500, w = 800, h = 100,"
        " background = { image = 'hud/back.png', x = 0, y = 0 },"
        " foreground = { image = 'hud/front.png', x = 0, y = 0 },"
        " progressbar = { image = 'hud/bar.png', x = 500, y = 10 },"
        " inventorybounds = { x = 200, y = 510, w = 300, h = 80 },"
        " hintbackgroundtimepulse = 250.7, hintbackgroundalphapulse = 0.5";
    keys += std::string(", hint = ") +
            (hint ? hint
                  : "{ timetocharge = 1000, timepulse = 160, timehilight = 96, image = 'images/hint',"
                    " x = 100, y = 520, bounds = { x = 0, y = 0, w = 20, h = 60 },"
                    " sourcerect = { x = 0, y = 0, w = 20, h = 60 } }");
    keys += std::string(", journal = ") +
            (journal ? journal
                     : "{ image = 'images/journal', x = 400, y = 100, timehilight = 96, timeopen = 320,"
                       " timeclose = 160, scaleopen = 2 }");
    return keys;
}

// One green particle a tick while "gActive" is 1, at (400, 200); each
// lives 50 ms.
char const kSpark[] = "SetNumParticles(100)\n"
                      "SetTexture('dot')\n"
                      "pScale:Init(2)\n"
                      "pColor:Init(Color(0, 1, 0, 1))\n"
                      "pLife = Allocate(1)\n"
                      "pPosition:Init(Vec2(400, 200))\n"
                      "pLife:Anim(pLife + fAge())\n"
                      "Anim(fExpire(fLess(50, pLife)))\n"
                      "function Update(s) if gActive == 1 then CreateParticles(1) end end\n";

class EWHudTest : public hudtest::HudTest {
protected:
    EWHudTest()
    {
        WriteAnimation("hud/back", {{800, 100, 0, 0, 0xFF000080u}});
        WriteAnimation("hud/front", {{800, 100, 0, 0, 0x00000000u}});
        WriteAnimation("hud/bar", {{100, 10, 0, 0, 0xFF00FF00u}});
        WriteAnimation("images/hint", {{20, 60, 0, 0, 0xFF0000FFu},
                                       {20, 60, 0, 0, 0xFF00FF00u},
                                       {20, 60, 0, 0, 0xFFFF0000u},
                                       {20, 60, 0, 0, 0xFFFFFFFFu}});
        WriteAnimation("images/journal", {{40, 40, 20, 20, 0xFFFF0000u}, {60, 60, 30, 30, 0xFFFFFFFFu}});
        WriteAnimation("images/ring", {{30, 30, 15, 15, 0xFFFFFF00u}});
        WriteAsset("fx/spark.lua", kSpark);
        WriteAnimation("fx/dot", {{8, 8, 4, 4, 0xFFFFFFFFu}});
        WriteMainLoop("");
    }

    // The display as the play screen's description builds it, in a modal
    // window of its own.
    static EWGameplayHud* Build(std::string const& keys = HudKeys())
    {
        Lua("PushModal('hudtest')");
        Manager()->GetTopModalWindow()->SetWindowSize(800, 600);
        EXPECT_EQ(Script()->DoLuaString(str(("MakeDialog{ GameplayHud{ " + keys + " } }").c_str())), 0);
        return testsupport::TopModalChild<EWGameplayHud>(Manager(), "hud");
    }
    static std::vector<unsigned char> Record(EWGameplayHud* hud)
    {
        std::vector<unsigned char> bytes;
        hud->GetSaveData(bytes);
        return bytes;
    }
    static void HudTicks(EWGameplayHud* hud, int count)
    {
        for (int i = 0; i < count; ++i) {
            Tick();
            hud->OnTaskAnimate();
        }
    }
    static std::unique_ptr<EWGameplayInventory> Inventory(std::string const& name)
    {
        std::unique_ptr<TLuaTable> own = Table("{ name = '" + name + "', image = 'images/ring', partcount = 1 }");
        std::unique_ptr<TLuaTable> info = Table("{ timetojournal = 160, scaletojournal = 0.5, timehover = 160,"
                                                " timetohoverposition = 160, distancehover = 20 }");
        auto inventory = std::make_unique<EWGameplayInventory>(own.get(), info.get());
        inventory->Activate(nullptr, false);
        inventory->SetPosition(300, 550);
        return inventory;
    }
};

}  // namespace ewhudtest
