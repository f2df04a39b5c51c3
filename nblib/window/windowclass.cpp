/*
 * Holds a process-wide table of registered window classes and a per-object map from script type
 * names to class ids. Registration appends an entry and returns the new table size as its id, with
 * no check for a name already present, so the same name registered twice gets two ids. Lookups
 * accept only ids from 1 to the table size. CreateWindow chains name lookup, id lookup and the
 * factory, and yields null at any missing step.
 */
#include "nblib/window/windowclass.h"

#include <cstddef>
#include <vector>

namespace {

struct TClassEntry {
    char const* mName;
    TWindowFactory mFactory;
};

// Index + 1 is the id. Classes register on first use and never leave.
std::vector<TClassEntry>& Classes()
{
    static std::vector<TClassEntry> classes;
    return classes;
}

TClassEntry const* Find(intptr_t id)
{
    std::vector<TClassEntry> const& classes = Classes();
    // With three entries, ids 1 to 3 are valid and id 3 reads index 2; id 0, a negative id or id 4
    // yields null.
    if (id <= 0 || static_cast<size_t>(id) > classes.size())
        return nullptr;
    return &classes[static_cast<size_t>(id) - 1];
}

}  // namespace

intptr_t nbRegisterWindowClass(char const* className, TWindowFactory factory)
{
    Classes().push_back({className, factory});
    return static_cast<intptr_t>(Classes().size());
}

TWindow* nbCreateWindowFromId(intptr_t id)
{
    TClassEntry const* entry = Find(id);
    return entry && entry->mFactory ? entry->mFactory() : nullptr;
}

str nbWindowClassName(intptr_t id)
{
    TClassEntry const* entry = Find(id);
    return entry ? str(entry->mName) : str();
}

void TWindowTypes::AddWindowType(str name, intptr_t classId)
{
    mTypes[name] = classId;
}

intptr_t TWindowTypes::FindWindowType(str name) const
{
    auto it = mTypes.find(name);
    return it == mTypes.end() ? 0 : it->second;
}

TWindow* TWindowTypes::CreateWindow(str name) const
{
    intptr_t id = FindWindowType(name);
    return id ? nbCreateWindowFromId(id) : nullptr;
}
