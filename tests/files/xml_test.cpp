/*
 * Tests the TXmlNode reader and writer, the nbGetToken tokenizer, and the entity helpers
 * removeXMLEscapeChars and xmlSafeString. Dump flattens a tree into one line, so each case
 * compares a single string. Helpers walk attributes and children with the node's Reset and GetNext
 * cursors, resetting before every walk. ParseString adds the text's top-level items as children of
 * the node, so a document's element appears as a child and dumps start with "(". Containers packed
 * by nbZxmlPack, plain strings, and files added with TFile::AddMemoryFile must all parse alike.
 */
#include "nblib/files/xml.h"

#include "nblib/files/file.h"
#include "nblib/files/getchar.h"
#include "nblib/files/zxml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Attr {
    std::string name, value;
    bool quoted;
};

// GetNextAttribute gives no quoting flag, so each name is looked up again with GetAttribute to
// learn whether its value was quoted.
std::vector<Attr> Attributes(TXmlNode* node) {
    std::vector<Attr> out;
    str name, value;
    node->ResetAttributes();
    while (node->GetNextAttribute(&name, &value)) {
        bool quoted = false;
        node->GetAttribute(name.c_str(), &quoted);
        out.push_back({name.c_str(), value.c_str(), quoted});
    }
    return out;
}

std::vector<std::string> ChildNames(TXmlNode* node) {
    std::vector<std::string> out;
    str name;
    node->ResetChildren();
    while (node->GetNextChild(&name, nullptr)) out.push_back(name.c_str());
    return out;
}

// The tree as one line: name[attr=value,attr'=bare]{content}(children).
std::string Dump(TXmlNode* node) {
    std::string s = node->GetName().c_str();
    auto attrs = Attributes(node);
    if (!attrs.empty()) {
        s += "[";
        for (size_t i = 0; i < attrs.size(); ++i)
            s += (i ? "," : "") + attrs[i].name + (attrs[i].quoted ? "=" : "'=") + attrs[i].value;
        s += "]";
    }
    if (node->GetContent().length()) s += std::string("{") + node->GetContent().c_str() + "}";
    if (node->HasChildren()) {
        s += "(";
        str name;
        TXmlNode* child = nullptr;
        bool first = true;
        node->ResetChildren();
        while (node->GetNextChild(&name, &child)) {
            // Recurses once per nesting level, and parsed trees stop at kMaxDepth.
            s += (first ? "" : " ") + Dump(child);
            first = false;
        }
        s += ")";
    }
    return s;
}

std::string ParseDump(std::string const& text) {
    TXmlNode root;
    root.ParseString(text.data(), text.size());
    return Dump(&root);
}

// Reads tokens until one is empty, unquoted and of length 0. An empty quoted string still counts,
// shown as "q:". The "e:" prefix records the entity flag.
std::vector<std::string> Tokens(std::string const& text) {
    TGetCharString source(text.data(), text.size());
    std::vector<std::string> out;
    for (;;) {
        bool quoted = false, entity = false;
        int length = -1;
        str t = nbGetToken(&source, &quoted, &entity, &length);
        if (t.length() == 0 && !quoted && length == 0) break;
        out.push_back(std::string(quoted ? "q:" : "") + (entity ? "e:" : "") + t.c_str());
    }
    return out;
}

} // namespace

TEST(XmlReader, Documents) {
    // Content is rebuilt from tokens joined by single spaces. So "hello   world" loses its blank
    // run and "x=1 > y" gains spaces around '='. Declarations and comments become children named
    // by their first token, and a byte order mark stays as root content. "&#x41;z" decodes to a
    // zero byte, so that value reads as empty.
    struct Case {
        std::string text, tree;
    } const cases[] = {
        {R"(<a x="1" y=2>hello   world</a>)", "(a[x=1,y'=2]{hello world})"},
        {"<a/><b/>", "(a b)"},
        {"<a /><b></b>", "(a b)"},
        {R"(<?xml version="1.0"?><doc/>)", "(?xml[version=1.0] doc)"},
        {R"(<!DOCTYPE html><doc/>)", "(!DOCTYPE doc)"},
        {"<!-- a comment --><doc>x</doc>", "(!-- doc{x})"},
        {R"(<a v="&lt;b&gt;">&lt;x</a>)", "(a[v=<b>]{<x})"},
        {R"(<a v="&#65;&#66;"/>)", "(a[v=AB])"},
        {R"(<a v="&#x41;z"/>)", "(a[v=])"},
        {"<a>x=1 > y</a>", "(a{x = 1 > y})"},
        {"<a><b>1</b><c>2<d/></c></a>", "(a(b{1} c{2}(d)))"},
        // End tags are not matched against open tags.
        {"<a><b></a>after</b>", "(a{after}(b))"},
        // A repeated attribute is kept twice; one without a value is dropped.
        {"<a k=1 k=2 flag/>", "(a[k'=1,k'=2])"},
        {R"(<a e=""/>)", "(a[e=])"},
        // Quoted text is never markup.
        {R"(<a t=">" u="/"/><b/>)", "(a[t=>,u=/] b)"},
        {"\xEF\xBB\xBF<a/>", "{\xEF\xBB\xBF}(a)"},
        {"<a>caf\xC3\xA9 \xE2\x82\xAC</a>", "(a{caf\xC3\xA9 \xE2\x82\xAC})"},
    };
    for (auto const& c : cases) EXPECT_EQ(ParseDump(c.text), c.tree) << c.text;
}

TEST(XmlReader, MalformedInputEndsQuietly) {
    // Whatever was built up to the fault stays; nothing more.
    struct Case {
        // Parsing stops at the first fault and keeps what was built. A close tag at the start
        // yields nothing, and "<<b>>" gives a child named "<" with content ">".
        std::string text, tree;
    } const cases[] = {
        {"", ""},
        {"<", ""},
        {"<a", "(a)"},
        {"<a x=", "(a)"},
        {"<a x=\"unterminated", "(a[x=unterminated])"},
        {"<a>text", "(a{text})"},
        {"</a>more", ""},
        {"<>", ""},
        {"<a><<b>>", "(a(<{>}))"},
        {"<a>\xE2\x82", "(a{\xE2\x82})"},
        {"<a>\xF0", "(a{\xF0})"},
        {"<a \xC3", "(a)"},
        {std::string("<a>x\0y</a>", 10), "(a{x})"},
    };
    for (auto const& c : cases) EXPECT_EQ(ParseDump(c.text), c.tree) << c.text;
}

TEST(XmlReader, DeepNestingStopsWithADebugLine) {
    std::string deep;
    // 100000 opening tags, far past the limit named in the message.
    for (int i = 0; i < 100000; ++i) deep += "<n>";
    testing::internal::CaptureStderr();
    TXmlNode root;
    root.ParseString(deep.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nested deeper than 256"), std::string::npos);

    int depth = 0;
    // Follows the first "n" child down. The chain ends at kMaxDepth levels, so deeper tags are not
    // attached.
    for (TXmlNode* n = &root; (n = n->GetChild("n")) != nullptr;) ++depth;
    EXPECT_EQ(depth, TXmlNode::kMaxDepth);

    // Nesting up to the limit is read in full.
    std::string ok;
    // 255 levels under the root stay within the limit, so the innermost content survives.
    for (int i = 0; i < 255; ++i) ok += "<n>";
    ok += "leaf";
    TXmlNode full;
    full.ParseString(ok.c_str());
    TXmlNode* n = &full;
    for (int i = 0; i < 255; ++i) n = n->GetChild("n");
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->GetContent().c_str(), "leaf");
}

TEST(XmlReader, LongRunsWithoutTerminatorsStayLinear) {
    // Each "&#" looks ahead for a ';'; a megabyte of them without one must
    // not be scanned once per reference.
    std::string refs;
    for (int i = 0; i < 500000; ++i) refs += "&#";
    TXmlNode root;
    root.ParseString(("<a v=\"" + refs + "\">" + refs + "</a>").c_str());
    ASSERT_NE(root.GetChild("a"), nullptr);
    // Both lengths equal the input, so every "&#" without a ';' is kept as literal text.
    EXPECT_EQ(root.GetChild("a")->GetAttribute("v").length(), refs.size());
    EXPECT_EQ(root.GetChild("a")->GetContent().length(), refs.size());
}

TEST(XmlReader, Tokens) {
    struct Case {
        // '<', '/', '>' and '=' stand alone, and whitespace only separates. Quotes are stripped
        // and set the quoted flag. The entity flag is set only for a token that starts with a
        // reference: "y&gt;" gives "y>" without it.
        std::string text;
        std::vector<std::string> tokens;
    } const cases[] = {
        {"a/>", {"a", "/", ">"}},
        {"<a b=\"c d\">", {"<", "a", "b", "=", "q:c d", ">"}},
        {"  \t\r\n x\ny ", {"x", "y"}},
        {"&lt;x &amp; y&gt;", {"e:<x", "e:&", "y>"}},
        {"\"\"", {"q:"}},
        {"\xC3\xA9=\xE2\x82\xAC", {"\xC3\xA9", "=", "\xE2\x82\xAC"}},
        // A lead byte swallows the following bytes, even a markup one.
        {"\xC3<b", {"\xC3<b"}},
    };
    for (auto const& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(XmlReader, EntityDecoding) {
    // Decodes in place and updates the length. A numeric reference keeps its decimal value modulo
    // 256, so 321 gives 65, 'A', and -1 gives 0xff. Hexadecimal gives a zero byte. Unknown names
    // and '&' without ';' stay as written.
    struct Case {
        std::string in;
        std::string out;
        bool first;
    } const cases[] = {
        {"a&amp;b&lt;&gt;&quot;&apos;", "a&b<>\"'", false},
        {"&amp;x", "&x", true},
        {"&#65;&#66;", "AB", true},
        {"&#321;", "A", true},                  // modulo 256
        {"&#99999999999999999999999;", "\xff", true}, // long digit runs wrap, never overflow
        {"&#-1;", "\xff", true},
        {"&#x41;", std::string(1, '\0'), true}, // hexadecimal reads as 0
        {"&#65", "&#65", false},                // no ';'
        {"&unknown; & &", "&unknown; & &", false},
        {"x&#59;", "x;", false},
    };
    for (auto const& c : cases) {
        str text(c.in.data(), c.in.size());
        int length = int(c.in.size());
        // first starts at the opposite of the expected value, so each case shows the call set it.
        bool first = !c.first;
        removeXMLEscapeChars(text, &length, &first);
        EXPECT_EQ(length, int(c.out.size())) << c.in;
        EXPECT_EQ(std::string(text.c_str(), text.rep() ? size_t(length) : 0), c.out) << c.in;
        EXPECT_EQ(first, c.first) << c.in;
    }
}

// Each of < & > " ' gets its named entity. '=', tab, newline and every byte above 0x7f become
// decimal references byte by byte, so UTF-8 "é" gives two. Null gives an empty string.
TEST(XmlWriter, SafeString) {
    struct Case {
        std::string in, out;
    } const cases[] = {
        {"plain text", "plain text"},
        {"<&>\"'", "&lt;&amp;&gt;&quot;&apos;"},
        {"a=b", "a&#61;b"},
        {"tab\there\n", "tab&#9;here&#10;"},
        {"caf\xC3\xA9", "caf&#195;&#169;"},
        {"\x7f\x80\xff", "\x7f&#128;&#255;"},
    };
    for (auto const& c : cases) EXPECT_STREQ(xmlSafeString(c.in.c_str()).c_str(), c.out.c_str()) << c.in;
    EXPECT_EQ(xmlSafeString(nullptr).length(), 0u);
}

TEST(XmlWriter, Layout) {
    TXmlNode root("doc");
    root.SetAttribute("version", 2);
    TXmlNode* item = root.CreateChild("item");
    item->SetAttribute("name", "a<b");
    item->OnContent(str("text"), 4);
    root.CreateChild("empty");
    // Attributes go on their own lines one level deeper than their tag, with four spaces per
    // level. Content sits at its element's tag depth, and an empty element is still written as an
    // open and a close tag.
    EXPECT_STREQ(root.AsString().c_str(), "<doc\n"
                                          "    version=\"2\">\n"
                                          "    <item\n"
                                          "        name=\"a&lt;b\">\n"
                                          "    text\n"
                                          "    </item>\n"
                                          "    <empty>\n"
                                          "    </empty>\n"
                                          "</doc>\n");
}

TEST(XmlWriter, RoundTrip) {
    // Everything but runs of blanks survives writing and reading back.
    std::string every;
    // Byte 1 to 255 except space, since runs of blanks are collapsed on reading.
    for (int b = 1; b < 256; ++b)
        if (b != ' ') every += char(b);
    std::vector<std::string> texts = {
        "hello world", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "<tag> & \"quotes\" 'apos'", "x=1, y=2",
        "line\nbreak\ttab", "a/>b", every,
    };
    TXmlNode root("root");
    for (size_t i = 0; i < texts.size(); ++i) {
        TXmlNode* child = root.CreateChild("entry");
        child->SetAttribute("value", texts[i].c_str());
        child->SetAttribute("index", int(i));
        child->OnContent(str(texts[i].c_str()), int(texts[i].size()));
    }
    root.CreateChild("leaf")->SetAttribute("empty", "");

    str written = root.AsString();
    TXmlNode back;
    back.ParseString(written.c_str());
    TXmlNode* doc = back.GetChild("root");
    ASSERT_NE(doc, nullptr);
    // Equal dumps mean names, attribute order, quoting and content all match.
    EXPECT_EQ(Dump(doc), Dump(&root));

    str name;
    TXmlNode* child = nullptr;
    size_t i = 0;
    doc->ResetChildren();
    while (doc->GetNextChild(&name, &child) && i < texts.size()) {
        bool quoted = false;
        EXPECT_EQ(std::string(child->GetAttribute("value", &quoted).c_str()), texts[i]);
        // Written attribute values are always quoted, unlike the parsed ones checked below.
        EXPECT_TRUE(quoted);
        EXPECT_EQ(std::string(child->GetContent().c_str()), texts[i]);
        ++i;
    }
    EXPECT_EQ(i, texts.size());

    // Writing twice gives the same text; the size hint grows to fit.
    EXPECT_STREQ(root.AsString().c_str(), written.c_str());
}

TEST(XmlNode, ChildrenAndAttributes) {
    TXmlNode root;
    root.ParseString("<list><item n=1/><other/><item n=2/></list>");
    TXmlNode* list = root.GetChild("list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ChildNames(list), (std::vector<std::string>{"item", "other", "item"}));
    // GetChild returns the first child with that name, here the one with n=1.
    EXPECT_STREQ(list->GetChild("item")->GetAttribute("n").c_str(), "1");
    // Names match case-sensitively, and a null name finds nothing.
    EXPECT_EQ(list->GetChild("Item"), nullptr);
    EXPECT_EQ(list->GetChild(nullptr), nullptr);

    // GetNextChild keeps returning false after the last; Reset starts over.
    list->ResetChildren();
    str name;
    int count = 0;
    while (list->GetNextChild(&name, nullptr)) ++count;
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(list->GetNextChild(&name, nullptr));

    TXmlNode* item = list->GetChild("item");
    bool quoted = true;
    EXPECT_STREQ(item->GetAttribute("n", &quoted).c_str(), "1");
    EXPECT_FALSE(quoted);
    quoted = true;
    EXPECT_STREQ(item->GetAttribute("missing", &quoted).c_str(), "");
    // A missing attribute returns "" and does not write *quoted.
    EXPECT_TRUE(quoted); // untouched
    item->SetAttribute("n", "9");
    item->SetAttribute("m", "x");
    EXPECT_STREQ(item->GetAttribute("n", &quoted).c_str(), "9");
    EXPECT_TRUE(quoted);
    // Setting "n" replaced the parsed value, now quoted, and "m" was added, so two attributes
    // remain.
    EXPECT_EQ(Attributes(item).size(), 2u);
}

TEST(XmlFile, PlainAndPackedFilesParseAlike) {
    std::string text = "<?xml version=\"1.0\"?>\n<settings><a>1</a><b k=\"v\">two words</b></settings>\n";
    std::vector<char> packed;
    ASSERT_TRUE(nbZxmlPack(text.data(), text.size(), &packed));
    TFile::AddMemoryFile("xml_test_plain.xml", text.data(), unsigned(text.size()));
    TFile::AddMemoryFile("xml_test_packed.xml", packed.data(), unsigned(packed.size()));

    TXmlNode plain, fromFile, fromString;
    EXPECT_TRUE(plain.ParseFile("xml_test_plain.xml"));
    EXPECT_TRUE(fromFile.ParseFile("xml_test_packed.xml"));
    // ParseString recognises a packed buffer as well as plain text.
    fromString.ParseString(packed.data(), packed.size());
    EXPECT_EQ(Dump(&plain), "(?xml[version=1.0] settings(a{1} b[k=v]{two words}))");
    EXPECT_EQ(Dump(&fromFile), Dump(&plain));
    EXPECT_EQ(Dump(&fromString), Dump(&plain));

    TXmlNode missing("keep");
    EXPECT_FALSE(missing.ParseFile("xml_test_no_such_file.xml"));
    // A failed ParseFile leaves the node with its name and nothing added.
    EXPECT_EQ(Dump(&missing), "keep");

    // A container cut short parses nothing and says so.
    TFile::AddMemoryFile("xml_test_cut.xml", packed.data(), unsigned(packed.size() - 6));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(missing.ParseFile("xml_test_cut.xml"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ZXML"), std::string::npos);
    EXPECT_EQ(Dump(&missing), "keep");
    TFile::AddMemoryFile("xml_test_cut.xml", nullptr, 0);

    TFile::AddMemoryFile("xml_test_plain.xml", nullptr, 0);
    TFile::AddMemoryFile("xml_test_packed.xml", nullptr, 0);
}
