#include "framework/core/descriptionkeys.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

namespace {

// Built on first use: registrars run during static initialisation, in no
// order that could be relied on.
std::map<std::string, TDescriptionSchema>& Registry()
{
    static std::map<std::string, TDescriptionSchema> registry;
    return registry;
}

// Whether `key` is `pattern` with its number in place: "%d" stands for a
// positive number written plainly, "%02d" for a number from 0 written with
// at least two digits ("slot00", "slot07", "slot123").
bool MatchesNumbered(char const* pattern, char const* key)
{
    char const* mark = std::strstr(pattern, "%d");
    std::size_t markLength = 2;
    bool padded = false;
    if (!mark) {
        mark = std::strstr(pattern, "%02d");
        markLength = 4;
        padded = true;
    }
    if (!mark)
        return false;
    std::size_t const head = static_cast<std::size_t>(mark - pattern);
    if (std::strncmp(pattern, key, head) != 0)
        return false;
    char const* digits = key + head;
    char const* end = digits;
    while (std::isdigit(static_cast<unsigned char>(*end)))
        ++end;
    std::size_t const count = static_cast<std::size_t>(end - digits);
    bool const numberOk = padded ? count >= 2 && (count == 2 || *digits != '0') : count >= 1 && *digits != '0';
    return numberOk && std::strcmp(end, mark + markLength) == 0;
}

} // namespace

char const* nbKeyKindName(TKeyKind kind)
{
    switch (kind) {
    case TKeyKind::Number: return "number";
    case TKeyKind::String: return "string";
    case TKeyKind::Boolean: return "boolean";
    case TKeyKind::Table: return "table";
    case TKeyKind::Function: return "function";
    case TKeyKind::Any: return "any";
    }
    return "any";
}

void nbRegisterDescriptionSchema(TDescriptionSchema schema)
{
    std::string const name = schema.name ? schema.name : "";
    Registry()[name] = std::move(schema);
}

TDescriptionSchema const* nbFindDescriptionSchema(char const* name)
{
    if (!name)
        return nullptr;
    auto const found = Registry().find(name);
    return found == Registry().end() ? nullptr : &found->second;
}

TDescriptionKey const* nbFindDescriptionKey(TDescriptionSchema const& schema, char const* key)
{
    if (!key)
        return nullptr;
    // A base chain is short; the bound only stops a schema naming itself.
    TDescriptionSchema const* current = &schema;
    for (int depth = 0; current && depth < 16; ++depth) {
        for (TDescriptionKey const& candidate : current->keys)
            if (std::strcmp(candidate.name, key) == 0 || MatchesNumbered(candidate.name, key))
                return &candidate;
        current = nbFindDescriptionSchema(current->base);
    }
    return nullptr;
}

std::vector<TDescriptionSchema const*> nbDescriptionSchemas()
{
    std::vector<TDescriptionSchema const*> all;
    for (auto const& entry : Registry())
        all.push_back(&entry.second);
    return all;
}

nbDescriptionSchemaRegistrar::nbDescriptionSchemaRegistrar(TDescriptionSchema schema)
{
    nbRegisterDescriptionSchema(std::move(schema));
}
