// Script tables for framework tests: Lua text run in a state of the test's
// own, its globals handed out as table handles.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"

namespace frameworktest {

class LuaTables {
public:
    // Runs the text; the test fails when it does not run.
    void Run(std::string const& text) { EXPECT_EQ(m_script.DoLuaString(str(text.c_str())), 0) << text; }
    // The global table name, or null.
    std::unique_ptr<TLuaTable> Global(char const* name) { return std::unique_ptr<TLuaTable>(m_script.GetGlobalTable(str(name))); }
    // Runs "t = <text>" and hands out t.
    std::unique_ptr<TLuaTable> Table(std::string const& text)
    {
        Run("t = " + text);
        return Global("t");
    }

private:
    TScript m_script;
};

}  // namespace frameworktest
