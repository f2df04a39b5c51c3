// The keys a description table may hold: one list per window type, and one
// per kind of nested table (a location's item, a minigame's piece). The load
// check reads descriptions against these lists and the authoring guide's
// table of keys is made from them, so what is checked and what is written
// down cannot drift apart.
//
// A window type registers its list from its own source file, beside its
// factory, so the list is linked in whenever the type is:
//
//   static nbDescriptionSchemaRegistrar const s_keys({
//       "MinigameJigsaw", "Minigame", "The piece-and-slot puzzle.",
//       {{"pieces", TKeyKind::Table, true, "the pieces, one table each", "MinigameJigsaw.piece[]"},
//        {"snapdistance", TKeyKind::Number, false, "how near a piece must be dropped, pixels"}}});
#pragma once

#include <vector>

enum class TKeyKind { Number, String, Boolean, Table, Function, Any };

// The word the guide and the reports use for a kind: "number", "string"...
char const* nbKeyKindName(TKeyKind kind);

struct TDescriptionKey {
    // The key. "%d" in it stands for 1, 2, 3 ... (numbered keys such as
    // "gem%d", read until the first gap), "%02d" for 00, 01, ... 99, 100 ...
    // ("slot%02d"); "[]" stands for the entries of the table's array part;
    // "{}" for any other key (names the author chooses, such as the
    // characters of a dialogue style).
    char const* name;
    TKeyKind kind;
    bool required;
    // One line for the guide: what the value means, with its unit.
    char const* meaning;
    // For a table: the name of the schema its contents follow; ending in
    // "[]" when the table is a list whose every entry follows that schema,
    // in "{}" when every value of the table, whatever its key, does.
    // Null when the table's contents are free-form.
    char const* shape = nullptr;
};

struct TDescriptionSchema {
    // A window type's name as descriptions spell it ("MinigameJigsaw"), or a
    // nested table's, the owner's name and a dot ("MinigameJigsaw.piece").
    char const* name;
    // A schema whose keys this one takes as well ("Minigame", "Window"), or
    // null.
    char const* base;
    // One line for the guide.
    char const* summary;
    std::vector<TDescriptionKey> keys;
};

// Adds a schema; one of the same name registered earlier is replaced.
void nbRegisterDescriptionSchema(TDescriptionSchema schema);
// The schema of that name, or null.
TDescriptionSchema const* nbFindDescriptionSchema(char const* name);
// The key of that name in the schema or its bases (a numbered key matches
// its pattern), or null.
TDescriptionKey const* nbFindDescriptionKey(TDescriptionSchema const& schema, char const* key);
// Every schema, sorted by name.
std::vector<TDescriptionSchema const*> nbDescriptionSchemas();

struct nbDescriptionSchemaRegistrar {
    explicit nbDescriptionSchemaRegistrar(TDescriptionSchema schema);
};
