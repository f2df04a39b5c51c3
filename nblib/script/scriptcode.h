// TScriptCode: a compiled script file, shared and registered under its file
// name, so that a file is not compiled again while anything still holds its
// code. The registry keeps only weak references.
#pragma once

#include <cstdint>
#include <memory>

#include "nblib/base/str.h"

class TScriptCode {
public:
    TScriptCode(str code, uint32_t size) : mCode(code), mSize(size) {}
    virtual ~TScriptCode() {}

    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TScriptCode::ClassId); }
    virtual char const* GetTypeName() const { return "TScriptCode"; }
    virtual bool IsKindOf(intptr_t id) const { return id == ClassId(); }
    // Compiled code derives nothing from a device: nothing to give up.
    virtual void Release() {}
    virtual void Restore() {}

    // The compiled code of a file: the registered one while it lives, else
    // compiled now (path is the search path, "assets/?;../?;?" when empty).
    // Empty on a compile error, whose message goes to *error.
    static std::shared_ptr<TScriptCode> Get(str name, str path, str* error);

    // The chunk bytes as the dump wrote them.
    char const* GetCode() const { return mCode.c_str(); }
    uint32_t GetSize() const { return mSize; }

private:
    str mCode;
    uint32_t mSize;
};
