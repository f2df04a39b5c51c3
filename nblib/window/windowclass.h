// Window class identity. Every window class gets an id from this registry
// the first time its ClassId() is asked for; the id maps back to the class's
// factory, so a window type can be created from its id. Kinds that must not
// be created register without a factory. The script side maps type names to
// these ids (TWindowTypes).
#pragma once

#include <cstdint>
#include <map>

#include "nblib/base/str.h"

class TWindow;

using TWindowFactory = TWindow* (*)();

// A new id, never 0, for the class; factory null for a kind without
// instances.
intptr_t nbRegisterWindowClass(char const* className, TWindowFactory factory);
// A new window of the class, or null for an unknown id or a kind without
// instances.
TWindow* nbCreateWindowFromId(intptr_t id);
// The class name an id was registered with; empty for an unknown id.
str nbWindowClassName(intptr_t id);

// Type names as scripts write them, mapped to class ids.
class TWindowTypes {
public:
    // A later registration of a name replaces the earlier one.
    void AddWindowType(str name, intptr_t classId);
    // 0 when the name is unknown.
    intptr_t FindWindowType(str name) const;
    // A new window of the named type; null when the name is unknown or the
    // kind has no instances.
    TWindow* CreateWindow(str name) const;

private:
    std::map<str, intptr_t> mTypes;
};
