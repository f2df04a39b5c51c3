/*
 * Compiles a Lua file in a throwaway state, dumps the compiled chunk into a string and keeps it as
 * a TScriptCode asset under the file name, so later Get calls reuse it through the asset manager.
 * RegisterLoader makes the same path the loader for script asset names.
 */
#include "nblib/script/scriptcode.h"

#include <string>

#include "nblib/assets/assetmanager.h"
#include "nblib/assets/assetmap.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"

namespace {

int AppendChunk(lua_State*, void const* p, size_t size, void* buffer)
{
    // Each piece lua_dump writes is appended; returning 0 lets the dump go on.
    static_cast<std::string*>(buffer)->append(static_cast<char const*>(p), size);
    return 0;
}

// Closes a private state on every path.
struct PrivateState {
    // A separate state keeps compiling away from the stack and globals of any running script.
    PrivateState() : L(lua_open()) {}
    ~PrivateState()
    {
        if (L)
            lua_close(L);
    }
    lua_State* L;
};

}  // namespace

std::shared_ptr<TScriptCode> TScriptCode::Get(str name, str path, str* error)
{
    if (name.length() == 0)
        return nullptr;
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager) {
        // A missing, expired or different kind of asset casts to null and the file is compiled.
        if (std::shared_ptr<TScriptCode> code = nbAssetCast<TScriptCode>(manager->GetAsset(name)))
            return code;
    }

    std::shared_ptr<TScriptCode> code;
    PrivateState state;
    if (!state.L)
        return nullptr;
    TScript::SetSearchPath(state.L, path.length() ? path : str("assets/?;../?;?"));
    if (luaL_loadfile(state.L, name.c_str()) == 0) {
        std::string buffer;
        // The cap matches the uint32_t size TScriptCode stores.
        if (lua_dump(state.L, &AppendChunk, &buffer) == 0 && buffer.size() <= UINT32_MAX) {
            // Built with an explicit length, so the NUL bytes of the binary chunk are kept.
            code = std::make_shared<TScriptCode>(str(buffer.data(), static_cast<unsigned long>(buffer.size())),
                                                 static_cast<uint32_t>(buffer.size()));
        } else if (error) {
            *error = str("cannot store the compiled code of ") + name;
        }
    } else if (error) {
        *error = nbLuaToStr(state.L, -1);
    }
    // Recorded also when empty, so that a failed file is compiled again.
    if (manager)
        manager->AddAsset(name, code);
    return code;
}

void TScriptCode::RegisterLoader()
{
    TAssetMap::SetLoader(kAssetScript, {ClassId(), [](str const& name) -> std::shared_ptr<TAsset> {
                                            // No error pointer, so a compile failure yields an
                                            // empty asset without text.
                                            return Get(name, str(), nullptr);
                                        }});
}
