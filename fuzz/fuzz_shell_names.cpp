// Players' names and the score file as the shell screens show them. An even
// first byte takes the rest as a player's name: escaped, put through the
// string table's "welcome" and decoded as the text draws it, it gives back
// the name's characters. An odd one takes the next byte as the row count and
// the rest as the deciphered score document: the high-score merge gives at
// most that many rows, sorted, stored names at most 63 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/frameworkutils.h"
#include "game/highscorerows.h"
#include "nblib/base/config.h"
#include "nblib/files/file.h"
#include "nblib/files/stringtable.h"
#include "nblib/render/textgraphic.h"
#include "nblib/store/hiscore.h"

namespace {

const char kKey[] = "Qm9uZXNBbmRT";
const char kTable[] =
    "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
    "<Row><Cell><Data ss:Type=\"String\">welcome</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Hi %1%!</Data></Cell></Row>"
    "</Table></Worksheet></Workbook>";

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void Name(uint8_t const* data, size_t size)
{
    // Typed names hold no NUL.
    std::string name(reinterpret_cast<char const*>(data), size);
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    static TStringTable* table = [] {
        auto* t = new TStringTable();
        t->MergeStringTableText(kTable, sizeof kTable - 1, "fuzz");
        return t;
    }();
    str const escaped = nbPlainText(str(name.c_str(), name.size()));
    std::string const shown = table->GetString(str("welcome"), escaped).c_str();
    Check(shown.size() == escaped.length() + 4 && shown.compare(0, 3, "Hi ") == 0 && shown.back() == '!');
    std::string const middle = shown.substr(3, shown.size() - 4);
    size_t i = 0, j = 0;
    while (i < middle.size()) {
        int bytes = 0;
        bool isEscaped = false;
        unsigned long const c =
            nbTextDecodeChar(middle.c_str() + i, static_cast<int>(middle.size() - i), &bytes, &isEscaped);
        Check(bytes > 0 && j < name.size());
        if (name[j] == '\\' || name[j] == '<') {
            Check(isEscaped && c == static_cast<unsigned char>(name[j]));
            ++j;
        } else {
            int plainBytes = 0;
            bool plainEscaped = false;
            unsigned long const plain =
                nbTextDecodeChar(name.c_str() + j, static_cast<int>(name.size() - j), &plainBytes, &plainEscaped);
            Check(plain == c && plainBytes == bytes && !isEscaped);
            j += static_cast<size_t>(plainBytes);
        }
        i += static_cast<size_t>(bytes);
    }
    Check(j == name.size());
}

void Scores(uint8_t const* data, size_t size)
{
    if (size < 1)
        return;
    unsigned int const count = data[0] % 12;
    std::vector<unsigned char> file =
        TNbHiscores::EncodeFile(str(kKey), str(reinterpret_cast<char const*>(data) + 1, size - 1));
    TFile::AddMemoryFile(str(HISCORE_PREF_FILE), file.data(), static_cast<unsigned int>(file.size()));
    {
        TNbHiscores scores(false);
        scores.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
        std::string const longDefault(80, 'd');
        std::vector<HighscoreEntry> defaults = {{str("D"), 5000}, {str(longDefault.c_str()), 0}};
        std::vector<HighscoreEntry> const rows = nbHighscoreRows(defaults, &scores, count);
        Check(rows.size() <= count);
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r > 0)
                Check(rows[r - 1].score <= rows[r].score);
            bool const isDefault = rows[r].name == str(longDefault.c_str()) || rows[r].name == str("D");
            Check(isDefault || rows[r].name.length() <= kHighscoreNameBytes);
            Check(isDefault || static_cast<int>(rows[r].score) > 0);
        }
    }
    TFile::AddMemoryFile(str(HISCORE_PREF_FILE), nullptr, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    TConfig::SetConfig(TConfig::kEncryptionKey, str(kKey));
    if (data[0] & 1)
        Scores(data + 1, size - 1);
    else
        Name(data + 1, size - 1);
    return 0;
}
