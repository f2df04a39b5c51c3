#include "tools/keyguide/keyguide.h"

#include <cstring>
#include <vector>

#include "framework/core/descriptionkeys.h"

char const* const kKeyGuideBegin =
    "<!-- keyguide: begin. Made by build/bin/keyguide from the key registry; do not edit by hand. -->";
char const* const kKeyGuideEnd = "<!-- keyguide: end -->";

namespace {

// A table cell: pipes would end the cell, line breaks the row.
std::string Cell(char const* text)
{
    std::string out;
    for (char const* p = text ? text : ""; *p; ++p) {
        if (*p == '|')
            out += "\\|";
        else if (*p == '\n' || *p == '\r')
            out += ' ';
        else
            out += *p;
    }
    return out;
}

std::string KindCell(TDescriptionKey const& key)
{
    std::string kind = nbKeyKindName(key.kind);
    if (key.kind != TKeyKind::Table)
        return kind;
    if (!key.shape || !*key.shape)
        return "table (free-form)";
    std::size_t const length = std::strlen(key.shape);
    std::string const stem = length > 2 ? std::string(key.shape, length - 2) : std::string();
    if (length > 2 && std::strcmp(key.shape + length - 2, "[]") == 0)
        return "list of `" + Cell(stem.c_str()) + "`";
    if (length > 2 && std::strcmp(key.shape + length - 2, "{}") == 0)
        return "table of `" + Cell(stem.c_str()) + "` by any key";
    return "table: `" + Cell(key.shape) + "`";
}

bool IsNested(TDescriptionSchema const& schema)
{
    return schema.name && std::strchr(schema.name, '.') != nullptr;
}

void AppendSchema(std::string& out, TDescriptionSchema const& schema)
{
    out += IsNested(schema) ? "#### `" : "### `";
    out += Cell(schema.name);
    out += "`\n\n";
    out += Cell(schema.summary);
    if (schema.base && *schema.base) {
        out += schema.summary && *schema.summary ? " " : "";
        out += "Also takes the keys of `";
        out += Cell(schema.base);
        out += "`.";
    }
    out += "\n\n";
    if (schema.keys.empty()) {
        out += "No keys of its own.\n\n";
        return;
    }
    out += "| key | kind | required | meaning |\n|---|---|---|---|\n";
    for (TDescriptionKey const& key : schema.keys) {
        out += "| `" + Cell(key.name) + "` | " + KindCell(key) + " | " + (key.required ? "yes" : "no") + " | " +
               Cell(key.meaning) + " |\n";
    }
    out += "\n";
}

// The offsets of the line after the begin marker and of the end marker's
// line; false when a marker is missing or out of order.
bool FindSection(std::string const& document, std::size_t* from, std::size_t* to)
{
    std::size_t const begin = document.find(kKeyGuideBegin);
    if (begin == std::string::npos)
        return false;
    std::size_t const afterBegin = document.find('\n', begin);
    if (afterBegin == std::string::npos)
        return false;
    std::size_t const end = document.find(kKeyGuideEnd, afterBegin);
    if (end == std::string::npos)
        return false;
    *from = afterBegin + 1;
    *to = end;
    return true;
}

}  // namespace

std::string nbKeyGuideMarkdown()
{
    std::vector<TDescriptionSchema const*> const schemas = nbDescriptionSchemas();
    std::string out;
    if (schemas.empty())
        return "No window type has registered its keys yet.\n\n";
    out += "Window types: ";
    bool first = true;
    for (TDescriptionSchema const* schema : schemas) {
        if (IsNested(*schema))
            continue;
        out += first ? "`" : ", `";
        out += Cell(schema->name);
        out += "`";
        first = false;
    }
    out += ".\n\n";
    // Sorted by name, so a nested table ("Type.thing") follows its owner.
    for (TDescriptionSchema const* schema : schemas)
        AppendSchema(out, *schema);
    return out;
}

bool nbKeyGuideSection(std::string const& document, std::string* section)
{
    std::size_t from = 0, to = 0;
    if (!FindSection(document, &from, &to))
        return false;
    *section = document.substr(from, to - from);
    return true;
}

bool nbKeyGuideReplace(std::string const& document, std::string const& section, std::string* result)
{
    std::size_t from = 0, to = 0;
    if (!FindSection(document, &from, &to))
        return false;
    *result = document.substr(0, from) + section + document.substr(to);
    return true;
}
