// The authoring guide's tables of description keys, made from the registry
// of framework/core/descriptionkeys.h, and the guide's part that holds them.
#pragma once

#include <string>

// The markers around the generated part of the guide.
extern char const* const kKeyGuideBegin;
extern char const* const kKeyGuideEnd;

// Every registered schema as markdown: a heading per window type or nested
// table, its base and summary, and a table of its keys.
std::string nbKeyGuideMarkdown();

// The text between the markers (the markers' own lines excluded); false when
// either marker is missing or they are out of order.
bool nbKeyGuideSection(std::string const& document, std::string* section);

// The document with the text between the markers replaced; false as above.
bool nbKeyGuideReplace(std::string const& document, std::string const& section, std::string* result);
