// Animated bitmaps on the window system with its script and a real
// offscreen frame (tests/window/e2e_fixture.h), with the frame time and the
// transform manager driven by hand: Tick(dt) is one framework tick.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "framework/widgets/animatedbitmap.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/transformmanager.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luaobject.h"
#include "tests/window/e2e_fixture.h"

namespace frameworktest {

// A texture that only notes its tag when it is drawn, with the alpha it
// was drawn with.
class RecordingTexture : public TTexture {
public:
    RecordingTexture(std::string tag, std::vector<std::string>* log) : m_tag(std::move(tag)), m_log(log) {}
    using TTexture::DrawSprite;
    void DrawSprite(TDrawSpec const&) override { m_log->push_back(m_tag); }

private:
    std::string m_tag;
    std::vector<std::string>* m_log;
};

// Counts its calls; the test may give it more to do.
struct CallbackProbe {
    Callback record{this, &CallbackProbe::Trampoline};
    int calls = 0;
    std::function<void()> then;
    static void Trampoline(void* context, TM_Transform*)
    {
        auto* probe = static_cast<CallbackProbe*>(context);
        ++probe->calls;
        if (probe->then)
            probe->then();
    }
};

class BitmapTest : public e2e::ScriptWindowTest {
protected:
    void SetUp() override
    {
        e2e::ScriptWindowTest::SetUp();
        // Without its window system (a failed set-up) there is nothing to add to.
        if (HasFatalFailure())
            return;
        time = new DeltaTime();
        time->UpdateTime(1000);
        manager2 = new TransformManager();
    }
    void TearDown() override
    {
        bitmaps.clear();
        Singleton<TransformManager>::Destroy();
        Singleton<DeltaTime>::Destroy();
        AnimatedBitmap::ms_sound = AnimatedBitmap::SoundHooks{};
        e2e::ScriptWindowTest::TearDown();
    }

    // The table a Lua constructor gives, as a handle owned by the test.
    std::unique_ptr<TLuaTable> Table(std::string const& lua)
    {
        EXPECT_EQ(script->DoLuaString(str(("gTestTable = " + lua).c_str())), 0) << lua;
        return std::unique_ptr<TLuaTable>(script->GetGlobalTable(str("gTestTable")));
    }
    std::shared_ptr<AnimatedBitmap> Make(std::string const& lua)
    {
        std::unique_ptr<TLuaTable> table = Table(lua);
        std::shared_ptr<AnimatedBitmap> bitmap = AnimatedBitmap::Create(table.get());
        bitmaps.push_back(bitmap);
        return bitmap;
    }

    // One framework tick dt ms after the last: the frame time, the bitmaps'
    // updates, then the transform manager.
    void Tick(unsigned int dt)
    {
        time->UpdateTime(time->m_now + dt);
        for (size_t i = 0; i < bitmaps.size(); ++i)
            if (std::shared_ptr<AnimatedBitmap> b = bitmaps[i].lock())
                b->Update();
        manager2->Update();
    }
    void Ticks(int count, unsigned int dt)
    {
        for (int i = 0; i < count; ++i)
            Tick(dt);
    }

    // Folders below the assets folder.
    void Folder(std::string const& name) { mkdir((mRoot + "/assets/" + name).c_str(), 0755); }

    DeltaTime* time = nullptr;
    TransformManager* manager2 = nullptr;
    // Updated by Tick while they live; the tests own them.
    std::vector<std::weak_ptr<AnimatedBitmap>> bitmaps;
};

}  // namespace frameworktest
