// strtab: writes a string table from a plain-text list.
//
//   strtab [--zxml] IN OUT
//
// IN holds one entry per line: the label, a tab, the text. In the text, \n
// stands for a line break, \t for a tab and \\ for a backslash. Empty lines
// and lines starting with '#' are skipped. OUT is the spreadsheet-style XML
// the engine's string tables read, packed into a "ZXML" container with
// --zxml.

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

} // namespace

int main(int argc, char** argv) {
    bool pack = argc == 4 && std::strcmp(argv[1], "--zxml") == 0;
    if (argc != 3 && !pack) {
        std::fprintf(stderr, "usage: strtab [--zxml] IN OUT\n");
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

        size_t tab = line.find('\t');
        std::string text;
        if (tab == 0 || tab == std::string::npos) {
            std::fprintf(stderr, "%s:%d: expected a label, a tab and the text\n", inPath, lineNumber);
            ok = false;
            continue;
        }
        std::string label = line.substr(0, tab);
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
