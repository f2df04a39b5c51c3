// TScriptCode: a compiled script file, an asset registered with the asset
// manager under its file name, so that a file is not compiled again while
// anything still holds its code.
#pragma once

#include <cstdint>
#include <memory>

#include "nblib/assets/asset.h"
#include "nblib/base/str.h"

class TScriptCode : public TAsset {
public:
    TScriptCode(str code, uint32_t size) : mCode(code), mSize(size) {}

    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TScriptCode::ClassId); }
    char const* GetTypeName() const override { return "TScriptCode"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
    // Compiled code derives nothing from a device: Release and Restore are
    // the base's, which do nothing.

    // The compiled code of a file: the one registered under the name while it
    // lives, else compiled now (path is the search path, "assets/?;../?;?"
    // when empty) and registered. Empty on a compile error, whose message
    // goes to *error. Without an asset manager nothing is shared.
    static std::shared_ptr<TScriptCode> Get(str name, str path, str* error);

    // Lets asset maps load ".lua" names through Get (default search path,
    // no error text).
    static void RegisterLoader();

    // The chunk bytes as the dump wrote them.
    char const* GetCode() const { return mCode.c_str(); }
    uint32_t GetSize() const { return mSize; }

private:
    str mCode;
    uint32_t mSize;
};
