/*
 * Loads string tables and expands lookups. MergeStringTable reads a file whole.
 * MergeStringTableText unpacks ZXML when present, then walks the rows with one TCellReader,
 * storing each first cell as an identifier and the second as its text in mTable.
 * nbLoadStringTables loads strings.xml, then merges matching user and common files over it.
 * GetString expands %...% escapes through Substitute and ArgumentValue, and any failed escape
 * turns the whole result into "#####".
 */
#include "nblib/files/stringtable.h"

#include "nblib/base/config.h"
#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/files/xml.h"
#include "nblib/files/zxml.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsDigits(str const& s) {
    unsigned n = s.length();
    if (n == 0) return false;
    for (unsigned i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A parameter number; long digit runs saturate instead of overflowing.
unsigned ParameterNumber(str const& digits) {
    unsigned long long v = 0;
    for (char const* p = digits.c_str(); *p; ++p) {
        v = v * 10 + unsigned(*p - '0');
        if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    return unsigned(v);
}

} // namespace

bool nbLoadStringTables(TStringTable& table) {
    bool loaded = table.LoadStringTable(str("strings.xml"));
    // Without the table every text shows as its label's "#####" line: say
    // once, at the start, where the fault is.
    if (!loaded)
        WriteDbg("ERROR:strings.xml: the string table is missing from the assets folder, so every label shows as "
                 "\"#####\"; make it with build/bin/strtab LIST strings.xml");
    else if (table.Size() == 0)
        WriteDbg("ERROR:strings.xml: no label could be read from it (is it damaged?), so every label shows as "
                 "\"#####\"; make it again with build/bin/strtab LIST strings.xml");
    // Only top-level files are listed. A name such as "user:strings_de.xml" is merged because it
    // starts with "string" and contains ".xml" anywhere. Merging after the main load lets these
    // entries replace the main ones.
    for (char const* prefix : {"user:", "common:"}) {
        unsigned skip = unsigned(std::strlen(prefix));
        str name;
        while (TFile::GetNextFile(str(prefix), &name, false)) {
            str file = name.substr(skip);
            if (std::strncmp(file.c_str(), "string", 6) == 0 && file.find(str(".xml")) != str::npos)
                table.MergeStringTable(name);
        }
    }
    return loaded;
}

namespace {

// Finds the next occurrence of a character at or after a position that only
// moves forward over one text, remembering the last answer, so that reading
// every cell of a table stays linear even when a character is missing.
class TForwardFind {
public:
    explicit TForwardFind(char c) : mChar(c) {}
    // The stored hit is reused while it is still at or after from; otherwise the search runs
    // again. For "a>b>c": From(0) finds index 1, From(1) reuses it, From(2) searches and finds 3.
    // After a miss, every later call gives null, as no later start can find more.
    char const* From(char const* from) {
        if (mNone) return nullptr;
        if (!mFound || mFound < from) {
            mFound = std::strchr(from, mChar);
            mNone = mFound == nullptr;
        }
        return mFound;
    }

private:
    char mChar;
    char const* mFound = nullptr;
    bool mNone = false;
};

// GetRowString over one table text, read front to back.
class TCellReader {
public:
    char const* Read(char const* rowEnd, char const* from, str* out) {
        if (!from || (rowEnd && from >= rowEnd)) return nullptr;
        char const* data = nullptr;
        // The span extends into the 4 bytes of "<Row" at rowEnd, so a "<Data" that starts just
        // before rowEnd fits whole. A match is kept only when it starts before rowEnd.
        if (rowEnd) {
            // A cell must start before the row's end; rowEnd itself holds "<Row".
            std::string_view span(from, size_t(rowEnd - from) + 4);
            size_t at = span.find("<Data");
            if (at != std::string_view::npos && from + at < rowEnd) data = from + at;
        } else {
            data = std::strstr(from, "<Data");
        }
        if (!data) return nullptr;
        // The '>' closing the Data tag (and any tag in between) starts the text; the next '<' ends
        // it.
        char const* open = mOpen.From(data);
        if (!open) return nullptr;
        char const* close = mClose.From(open + 1);
        if (!close) return nullptr;
        str text(open + 1, size_t(close - open - 1));
        int length = int(close - open - 1);
        removeXMLEscapeChars(text, &length, nullptr);
        *out = text;
        return close + 1;
    }

private:
    TForwardFind mOpen{'>'};
    TForwardFind mClose{'<'};
};

} // namespace

// A fresh reader each call, so nothing is remembered between calls.
char const* GetRowString(char const* rowEnd, char const* from, str* out) {
    TCellReader reader;
    return reader.Read(rowEnd, from, out);
}

TStringTable::TStringTable() = default;

TStringTable::~TStringTable() = default;

bool TStringTable::LoadStringTable(str name) {
    mTable.clear();
    return MergeStringTable(name);
}

bool TStringTable::MergeStringTable(str name) {
    TFile* file = nb_open(name.c_str(), kFileRead);
    if (!file) return false;
    // Sizes the buffer from the end position, then shrinks it to the bytes actually read. An empty
    // file still returns true and only adds the "no rows" debug line.
    nb_seek(file, 0, kSeekEnd);
    long size = nb_tell(file);
    nb_seek(file, 0, kSeekStart);
    std::vector<char> data(size > 0 ? size_t(size) : 0);
    data.resize(nb_read(file, data.data(), data.size()));
    nb_close(file);
    MergeStringTableText(data.data(), data.size(), name.c_str());
    return true;
}

void TStringTable::MergeStringTableText(char const* data, size_t length, char const* source) {
    std::vector<char> text;
    if (nbIsZxml(data, length)) {
        if (!nbZxmlUnpack(data, length, &text)) {
            WriteDbg("String table %s: the container does not unpack; nothing added", source);
            return;
        }
    } else {
        text.assign(data, data + length);
    }
    // The NUL lets strstr and strchr stop at the end of the table.
    text.push_back(0);

    char const* row = std::strstr(text.data(), "<Row");
    if (!row) {
        WriteDbg("String table %s holds no rows", source);
        return;
    }
    // A table cut short still gives its first rows: the labels after the
    // cut are lost, which the reader must be told.
    if (!std::strstr(row, "</Workbook>") && !std::strstr(row, "</Table>"))
        WriteDbg("ERROR:%s: the string table is cut short (it does not end with </Table>): labels after its last "
                 "whole row are lost",
                 source);
    // One reader for the whole table: its finders only move forward, so reading every row stays
    // linear.
    TCellReader cells;
    while (row) {
        char const* next = std::strstr(row + 1, "<Row");
        str id;
        // The identifier is the first cell after this "<Row", looked for before the next one. A
        // row without a second cell stores an empty text, since value stays empty.
        if (char const* at = cells.Read(next, row + 1, &id)) {
            str value;
            // Step over the character after the cell, but never past the end.
            cells.Read(next, *at ? at + 1 : at, &value);
            mTable[id] = value;
        }
        row = next;
    }
}

str TStringTable::Missing(str const& id) const {
    if (!mQuiet) WriteDbg(" ##### : Missing string for label '%s'", id.c_str());
    return str(kMissing);
}

// "Bob" is appended as it is, "%%" gives "%", and "%name%" gives that entry's text. A lone "%" or
// "%x" fails.
bool TStringTable::ArgumentValue(str const& arg, std::string* out) const {
    unsigned n = arg.length();
    if (n == 0 || arg[0] != '%') {
        *out += arg.c_str();
        return true;
    }
    if (n == 2 && arg[1] == '%') {
        *out += '%';
        return true;
    }
    if (n >= 3 && arg[n - 1] == '%') {
        auto it = mTable.find(arg.substr(1, int(n) - 2));
        if (it == mTable.end()) return false;
        *out += it->second.c_str();
        return true;
    }
    return false;
}

// An empty name comes from "%%" in the text and gives '%'. Numbers are 1-based, so "%0%" and any
// number above count fail. A named entry's text is appended as stored, without expanding it.
bool TStringTable::Substitute(str const& name, unsigned int count, str* args, std::string* out) const {
    if (name.length() == 0) {
        *out += '%';
        return true;
    }
    if (IsDigits(name)) {
        unsigned index = ParameterNumber(name);
        if (index == 0 || index > count || !args) return false;
        return ArgumentValue(args[index - 1], out);
    }
    auto it = mTable.find(name);
    if (it == mTable.end()) return false;
    *out += it->second.c_str();
    return true;
}

str TStringTable::GetString(str id, unsigned int count, str* args) {
    auto it = mTable.find(id);
    if (it == mTable.end()) return Missing(id);
    str const text = it->second;

    std::string result;
    bool ok = true;
    unsigned n = text.length();
    // "Hi %1%!" with args {"Bob"} gives "Hi Bob!".
    for (unsigned i = 0; i < n;) {
        char c = text[i];
        if (c != '%') {
            result += c;
            ++i;
            continue;
        }
        unsigned close = text.find('%', 0, i + 1);
        // "50%" leaves an empty name, which appends '%'. "50% off" tries the entry " off", so it
        // fails unless such an entry exists.
        if (close == str::npos) {
            WriteDbg("Non-matched percent (%%) escape found in string %s, '%s'", id.c_str(), text.c_str());
            // The rest is taken as a name, then copied character by character.
            ok = Substitute(text.substr(i + 1), count, args, &result) && ok;
            ++i;
            continue;
        }
        ok = Substitute(text.substr(i + 1, int(close - i - 1)), count, args, &result) && ok;
        i = close + 1;
    }
    // A single failed escape discards the whole expansion.
    if (!ok) return Missing(id);

    // String-test mode turns every non-space character into 'x', keeping only the text's length
    // and spacing.
    if (TConfig::IsEnabled(TConfig::kStringTest))
        for (char& ch : result)
            if (ch != ' ') ch = 'x';
    return str(result.data(), result.size());
}

// Count is always 5 and unset arguments are empty, so "%3%" with only a1 given expands to nothing
// instead of failing.
str TStringTable::GetString(str id, str a1, str a2, str a3, str a4, str a5) {
    str args[5] = {a1, a2, a3, a4, a5};
    return GetString(id, 5, args);
}

void TStringTable::GetFlashStrings(std::list<str>& out) const {
    bool any = false;
    for (auto const& entry : mTable) {
        if (std::strncmp(entry.first.c_str(), "FLASH_", 6) == 0) {
            out.push_back(entry.first);
            any = true;
        }
    }
    if (any) return;
    for (auto const& entry : mTable) {
        int a = 0, b = 0;
        // A key counts when sscanf converts a value: "flash3_intro" converts 3 and is kept,
        // "flashy" converts none and is not.
        if (std::sscanf(entry.first.c_str(), "flash%2d_%2d", &a, &b) != 0) out.push_back(entry.first);
    }
}
