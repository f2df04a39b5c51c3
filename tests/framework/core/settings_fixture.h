// Settings over a temporary user folder, with the window script on a real
// offscreen frame and a host that records what Settings asks of the
// platform and the audio layer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "framework/motion/deltatime.h"
#include "framework/core/settings.h"
#include "nblib/base/config.h"
#include "nblib/files/file.h"
#include "nblib/lua/lua.h"
#include "nblib/script/script.h"
#include "tests/window/e2e_fixture.h"

namespace frameworktest {

// Stands in for the platform and audio layer: each request Settings makes is appended to calls as
// a short line of text, so a test can compare the exact order of requests, while the answers about
// foreground, full screen and refusal come from the public flags the test sets.
class RecordingSettingsHost : public SettingsHost {
public:
    void ShowSystemCursor(bool show) override { calls.push_back(show ? "show" : "hide"); }
    void WarpSystemCursor(TPoint const& p) override
    {
        calls.push_back("warp " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    // The listener is kept so a test can play the platform's pointer reports through it and check
    // that it is cleared again when Settings goes.
    bool SetPointerListener(TPointerListener* l) override
    {
        listener = l;
        return true;
    }
    bool IsForeground() override { return foreground; }
    bool IsFullscreen() override { return fullscreen; }
    // The request is recorded even when refused, and fullscreen only changes on success, so a
    // refused toggle leaves the platform state as it was.
    bool SetFullscreen(bool on) override
    {
        calls.push_back(on ? "fullscreen on" : "fullscreen off");
        if (refuseFullscreen)
            return false;
        fullscreen = on;
        return true;
    }
    void SetDisplay(unsigned int w, unsigned int h, bool on) override
    {
        calls.push_back("display " + std::to_string(w) + "x" + std::to_string(h) + (on ? " full" : " window"));
    }
    void SetCursor(std::shared_ptr<TTexture> const&, TPoint, bool hardware) override
    {
        calls.push_back(hardware ? "cursor hardware" : "cursor software");
    }
    void ShowCursor(bool show) override { calls.push_back(show ? "engine cursor on" : "engine cursor off"); }
    // std::to_string prints a float with six decimals, which is why expected lines read like
    // "master 1.000000".
    void SetMasterVolume(float v) override { calls.push_back("master " + std::to_string(v)); }
    void AddGroupVolume(int parent, int id, float level) override
    {
        calls.push_back("group " + std::to_string(parent) + " " + std::to_string(id) + " " + std::to_string(level));
    }

    std::vector<std::string> calls;
    TPointerListener* listener = nullptr;
    bool foreground = true;
    bool fullscreen = false;
    bool refuseFullscreen = false;
};

class SettingsTest : public e2e::ScriptWindowTest {
protected:
    void SetUp() override
    {
        e2e::ScriptWindowTest::SetUp();
        // Without its window system (a failed set-up) there is nothing to add to.
        if (HasFatalFailure())
            return;
        // The user folder under the test root becomes TFile::mUserDir, so the preference file
        // lands where PrefsFile() looks for it.
        mkdir((mRoot + "/user").c_str(), 0755);
        TFile::mUserDir = str((mRoot + "/user").c_str());
        // Dump passes the same key to prefstool, which is what lets it read the file Settings
        // writes.
        TConfig::SetConfig(str(TConfig::kEncryptionKey), str("Qm9uZXNBbmRT"));
        new DeltaTime();
    }
    void TearDown() override
    {
        // Settings goes before the base tear-down because its removal takes its functions out of
        // the window script, which must still exist then.
        Singleton<Settings>::Destroy();
        Singleton<DeltaTime>::Destroy();
        TFile::mUserDir = str();
        e2e::ScriptWindowTest::TearDown();
    }
    // Any earlier Settings is destroyed first so only one exists; the new one reads whatever file
    // is on disk, which is how tests play a next start.
    Settings* Make()
    {
        Singleton<Settings>::Destroy();
        return new Settings(&host);
    }
    std::string PrefsFile() const { return mRoot + "/user/prefs.dat"; }

    // Runs Lua text in the window script.
    void Lua(std::string const& text) { ASSERT_EQ(script->DoLuaString(str(text.c_str())), 0) << text; }
    lua_State* L() { return script->GetState(); }
    // A global of the window script as text ("nil", "true", numbers as %g).
    std::string Global(char const* name)
    {
        // The name is looked up in the globals table; a number is cut to a whole number through
        // long long, so 2.9 gives "2", and tables or functions give "?".
        lua_State* l = L();
        lua_pushstring(l, name);
        lua_gettable(l, LUA_GLOBALSINDEX);
        std::string out;
        int const type = lua_type(l, -1);
        if (type == LUA_TNIL)
            out = "nil";
        else if (type == LUA_TBOOLEAN)
            out = lua_toboolean(l, -1) ? "true" : "false";
        else if (type == LUA_TNUMBER)
            out = std::to_string(static_cast<long long>(lua_tonumber(l, -1)));
        else if (type == LUA_TSTRING)
            out = lua_tostring(l, -1);
        else
            out = "?";
        // Pops the one value lua_gettable pushed, leaving the stack as it was on entry.
        lua_settop(l, -2);
        return out;
    }

    // Handed to every Settings that Make builds, so its calls and listener belong to the current
    // instance.
    RecordingSettingsHost host;
};

}  // namespace frameworktest
