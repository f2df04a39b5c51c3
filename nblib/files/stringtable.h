// TStringTable: every text the game shows, looked up by identifier.
//
// Tables are spreadsheet-style XML files, plain or in the "ZXML" container,
// read by plain substring search: each "<Row" starts a row, a cell's text is
// what lies between the '>' after "<Data" and the next '<'. The first cell is
// the identifier, the second the text. Texts may hold %N% parameters, "%%"
// for a percent sign and %name% references to other entries.
#pragma once

#include "nblib/base/str.h"

#include <cstddef>
#include <list>
#include <map>
#include <string>

class TStringTable {
public:
    // What a failed lookup gives.
    static constexpr char const* kMissing = "#####";

    TStringTable();
    ~TStringTable();

    // Empties the table, then merges the file.
    bool LoadStringTable(str name);
    // Adds the rows of a table file; an identifier met again gets the new
    // text. False only when the file cannot be opened.
    bool MergeStringTable(str name);
    // The same over table text held in memory; source names it in messages.
    void MergeStringTableText(char const* data, size_t length, char const* source);

    // The expanded text of id with count arguments; "#####" and a debug line
    // when id is missing or a substitution fails.
    str GetString(str id, unsigned int count, str* args);
    str GetString(str id, str a1 = str(), str a2 = str(), str a3 = str(), str a4 = str(), str a5 = str());

    // Appends, in table order, the identifiers that start with "FLASH_", or,
    // when there are none, those of the form flash<number>_...
    void GetFlashStrings(std::list<str>& out) const;

    size_t Size() const { return mTable.size(); }

    // While true a missing identifier is not reported on the debug output.
    bool mQuiet = false;

private:
    // The missing-string result, with its debug line.
    str Missing(str const& id) const;
    // Appends one %name% substitution to out; false when it fails.
    bool Substitute(str const& name, unsigned int count, str* args, std::string* out) const;
    // An argument's value: "%%" gives '%', %name% an entry; false on a
    // missing entry or any other argument starting with '%'.
    bool ArgumentValue(str const& arg, std::string* out) const;

    std::map<str, str> mTable;
};

// The start-up load: "strings.xml" from the assets, then every top-level file
// of the user and then the common folder whose name begins with "string" and
// contains ".xml", in name order. True when "strings.xml" loaded.
bool nbLoadStringTables(TStringTable& table);

// Reads one cell: the entity-decoded text between the first '>' after the
// next "<Data" at or after from and the '<' that follows. Returns the
// position after that '<', or null (out unchanged) when there is no such
// cell before rowEnd (when given). The text must end with a NUL.
char const* GetRowString(char const* rowEnd, char const* from, str* out);
