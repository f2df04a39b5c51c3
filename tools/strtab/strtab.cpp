// strtab: writes a string table from a plain-text list.
//
//   strtab [--zxml] IN OUT
//
// IN holds one entry per line: the label, a tab, the text. In the text, \n
// stands for a line break, \t for a tab and \\ for a backslash. Empty lines
// and lines starting with '#' are skipped. The list is UTF-8: other bytes
// would show as other letters, so they are refused, as is a label with a
// space (a label written "name " is never found as "name"). OUT is the
// spreadsheet-style XML the engine's string tables read, packed into a
// "ZXML" container with --zxml.

#include "nblib/files/zxml.h"
#include "tools/zxml/wholefile.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Markup characters as entities; every other byte (UTF-8 too) as it is.
std::string Escape(std::string const& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Resolves the \n, \t and \\ escapes; false on any other backslash.
bool Unescape(std::string const& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        char next = i + 1 < in.size() ? in[++i] : 0;
        if (next == 'n')
            *out += '\n';
        else if (next == 't')
            *out += '\t';
        else if (next == '\\')
            *out += '\\';
        else
            return false;
    }
    return true;
}

// The byte offset of the first byte that is not well-formed UTF-8 (an
// overlong form, a surrogate, above U+10FFFF or cut short); npos when all is.
size_t FirstNonUtf8(std::string const& text) {
    auto const* p = reinterpret_cast<unsigned char const*>(text.data());
    size_t const n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char const c = p[i];
        size_t length = 0;
        unsigned int min = 0, code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = c & 0x07;
        } else {
            return i;
        }
        if (i + length > n)
            return i;
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += length;
    }
    return std::string::npos;
}

char const kHelp[] =
    "usage: strtab [--zxml] IN OUT\n"
    "\n"
    "Makes the game's string table OUT (strings.xml) from the text list IN.\n"
    "\n"
    "IN is UTF-8 text, one entry a line:\n"
    "  LABEL<TAB>TEXT\n"
    "the label (no spaces or tabs in it), one tab, then the text as shown.\n"
    "In the text \\n is a line break, \\t a tab and \\\\ a backslash. Empty lines\n"
    "and lines beginning with '#' are skipped. A label may be given once.\n"
    "Scripts name a text by its label (GetString(\"label\"), a window's label\n"
    "key); a text beginning with '#' in a script is shown as it stands.\n"
    "\n"
    "  --zxml   pack OUT into the compressed container the engine also reads\n"
    "  --help   this text\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    bool pack = argc == 4 && std::strcmp(argv[1], "--zxml") == 0;
    if (argc != 3 && !pack) {
        std::fprintf(stderr, "usage: strtab [--zxml] IN OUT (strtab --help says more)\n");
        return 2;
    }
    char const* inPath = argv[argc - 2];
    char const* outPath = argv[argc - 1];
    std::vector<char> in;
    if (!nbToolReadFile(inPath, &in)) return 1;

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Workbook>\n"
                      " <Worksheet Name=\"Strings\">\n"
                      "  <Table>\n";
    std::set<std::string> labels;
    std::string all(in.begin(), in.end());
    size_t start = 0;
    int lineNumber = 0;
    bool ok = true;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t const bad = FirstNonUtf8(line);
        if (bad != std::string::npos) {
            std::fprintf(stderr, "%s:%d: byte 0x%02X at column %d is not UTF-8: save the list as UTF-8\n", inPath,
                         lineNumber, static_cast<unsigned char>(line[bad]), static_cast<int>(bad) + 1);
            ok = false;
            continue;
        }

        size_t tab = line.find('\t');
        std::string text;
        if (tab == 0 || tab == std::string::npos) {
            std::fprintf(stderr, "%s:%d: expected a label, a tab and the text\n", inPath, lineNumber);
            ok = false;
            continue;
        }
        std::string label = line.substr(0, tab);
        if (label.find(' ') != std::string::npos) {
            std::fprintf(stderr, "%s:%d: label \"%s\" has a space in it; a label is one word, then a tab\n", inPath,
                         lineNumber, label.c_str());
            ok = false;
            continue;
        }
        if (!Unescape(line.substr(tab + 1), &text)) {
            std::fprintf(stderr, "%s:%d: unknown escape; use \\n, \\t or \\\\\n", inPath, lineNumber);
            ok = false;
            continue;
        }
        if (!labels.insert(label).second) {
            std::fprintf(stderr, "%s:%d: label %s given twice\n", inPath, lineNumber, label.c_str());
            ok = false;
            continue;
        }
        xml += "   <Row><Cell><Data Type=\"String\">" + Escape(label) + "</Data></Cell><Cell><Data Type=\"String\">" +
               Escape(text) + "</Data></Cell></Row>\n";
    }
    xml += "  </Table>\n </Worksheet>\n</Workbook>\n";
    if (!ok) return 1;

    if (!pack) return nbToolWriteFile(outPath, xml.data(), xml.size()) ? 0 : 1;
    std::vector<char> packed;
    if (!nbZxmlPack(xml.data(), xml.size(), &packed)) {
        std::fprintf(stderr, "strtab: cannot pack the table\n");
        return 1;
    }
    return nbToolWriteFile(outPath, packed.data(), packed.size()) ? 0 : 1;
}
