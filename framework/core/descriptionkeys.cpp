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

// Whether `key` is `pattern` with its "%d" replaced by a positive number.
bool MatchesNumbered(char const* pattern, char const* key)
{
    char const* mark = std::strstr(pattern, "%d");
    if (!mark)
        return false;
    std::size_t const head = static_cast<std::size_t>(mark - pattern);
    if (std::strncmp(pattern, key, head) != 0)
        return false;
    char const* digits = key + head;
    if (!std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '0')
        return false;
    while (std::isdigit(static_cast<unsigned char>(*digits)))
        ++digits;
    return std::strcmp(digits, mark + 2) == 0;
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
