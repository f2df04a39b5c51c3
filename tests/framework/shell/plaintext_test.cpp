// Names shown as typed: markup characters escaped, broken UTF-8 made
// harmless, and what the text decoder reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/frameworkutils.h"
#include "nblib/render/textgraphic.h"

namespace {

std::vector<unsigned long> Decode(std::string const& text)
{
    std::vector<unsigned long> codes;
    for (size_t i = 0; i < text.size();) {
        int bytes = 0;
        bool escaped = false;
        codes.push_back(nbTextDecodeChar(text.c_str() + i, static_cast<int>(text.size() - i), &bytes, &escaped));
        i += static_cast<size_t>(bytes > 0 ? bytes : 1);
    }
    return codes;
}

TEST(PlainText, EscapesMarkupAndReplacesBrokenSequences)
{
    struct {
        std::string name, escaped;
        std::vector<unsigned long> shown;  // decoded with "!" after it
    } const cases[] = {
        {"Ann", "Ann", {'A', 'n', 'n', '!'}},
        {"a<b>\\c", "a\\<b>\\\\c", {'a', '<', 'b', '>', '\\', 'c', '!'}},
        {"\xc3\xa9\\", "\xc3\xa9\\\\", {0xE9, '\\', '!'}},
        // A lead byte without its continuation would swallow the escape
        // and the end.
        {"\xe2<\\", "\xEF\xBF\xBD\\<\\\\", {0xFFFD, '<', '\\', '!'}},
        {"x\xf0\x9f", "x\xEF\xBF\xBD\x9f", {'x', 0xFFFD, 0x9F, '!'}},
        // A string-table argument starting with '%' would name another entry.
        {"%windowtitle%", "\\%windowtitle\\%", {'%', 'w', 'i', 'n', 'd', 'o', 'w', 't', 'i', 't', 'l', 'e', '%', '!'}},
    };
    for (auto const& c : cases) {
        std::string const escaped = nbPlainText(str(c.name.c_str(), c.name.size())).c_str();
        EXPECT_EQ(escaped, c.escaped) << c.name;
        EXPECT_EQ(Decode(escaped + "!"), c.shown) << c.name;
    }
}

}  // namespace
