// Players' names and the score file as the shell screens show them. An even
// first byte takes the rest as a player's name: escaped, put through the
// string table's "welcome" and decoded as the text draws it, it gives back
// the name's characters. An odd one takes the next byte as the row count and
// the rest as the deciphered score document: the high-score merge gives at
// most that many rows, sorted, stored names at most 63 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/frameworkutils.h"
#include "framework/shell/highscorerows.h"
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

void CheckAt(bool ok, int line)
{
    if (!ok && (std::fprintf(stderr, "check failed at line %d\n", line), true))
        std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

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

    // The name's characters: '\\', '<' and '%' as themselves, a whole UTF-8
    // sequence as its code, a broken one's first byte as U+FFFD, any other
    // byte as itself.
    std::vector<unsigned long> expected;
    auto const* p = reinterpret_cast<unsigned char const*>(name.data());
    for (size_t j = 0; j < name.size();) {
        unsigned char const c = p[j];
        size_t const need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        bool whole = c != '\\' && c != '<' && c != '%' && j + need <= name.size();
        for (size_t k = 1; whole && k < need; ++k)
            whole = (p[j + k] & 0xC0) == 0x80;
        if (need == 1 || !whole) {
            expected.push_back(need == 1 ? c : 0xFFFDul);
            ++j;
            continue;
        }
        unsigned long code = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < need; ++k)
            code = (code << 6) | (p[j + k] & 0x3F);
        expected.push_back(code);
        j += need;
    }
    // Decoded as the text draws it, with "!" after it.
    std::vector<unsigned long> decoded;
    std::string const tail = middle + "!";
    for (size_t i = 0; i < middle.size();) {
        int bytes = 0;
        bool isEscaped = false;
        unsigned long const c =
            nbTextDecodeChar(tail.c_str() + i, static_cast<int>(tail.size() - i), &bytes, &isEscaped);
        Check(bytes > 0 && i + static_cast<size_t>(bytes) <= middle.size());
        Check(isEscaped == (c == '\\' || c == '<' || c == '%'));
        decoded.push_back(c);
        i += static_cast<size_t>(bytes);
    }
    Check(decoded == expected);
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
