// The "ZXML" container and the string-table reader on arbitrary bytes. The
// first byte chooses: 0 the bytes as a container, 1 the rest packed first
// (so that the inflated text reaches the parsers), 2 the rest as a table.
#include "nblib/files/stringtable.h"
#include "nblib/files/xml.h"
#include "nblib/files/zxml.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0) return 0;
    char const* rest = reinterpret_cast<char const*>(data + 1);
    size_t n = size - 1;
    std::vector<char> container;
    switch (data[0] % 3) {
    case 0:
        container.assign(rest, rest + n);
        break;
    case 1:
        if (!nbZxmlPack(rest, n, &container)) return 0;
        break;
    default: {
        TStringTable table;
        table.mQuiet = true;
        table.MergeStringTableText(rest, n, "fuzz");
        str args[2] = {str("%%"), str("%a%")};
        std::list<str> ids;
        table.GetFlashStrings(ids);
        table.GetString(str("a"), 2, args);
        return 0;
    }
    }
    std::vector<char> text;
    if (nbZxmlUnpack(container.data(), container.size(), &text)) {
        TStringTable table;
        table.mQuiet = true;
        table.MergeStringTableText(container.data(), container.size(), "fuzz");
    }
    TXmlNode root;
    root.DecompressAndParse(container.data(), container.size());
    return 0;
}
