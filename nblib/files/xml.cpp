/*
 * Reads a forgiving XML dialect into a TXmlNode tree and writes the tree back as indented text.
 * ReadChar groups each lead byte with its trailing bytes, and ReadToken turns those characters
 * into markup characters, quoted strings and plain runs, with entities decoded. ParseLevel and
 * ParseTag walk the tokens recursively and change the tree only through the virtual On* hooks. One
 * TParse, holding the source and a stop flag, is shared by all levels, so the end of input or the
 * depth limit unwinds them together. Containers marked "ZXML" are unpacked before parsing, and
 * AsString escapes through xmlSafeString.
 */
#include "nblib/files/xml.h"

#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/files/getchar.h"
#include "nblib/files/zxml.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The named entities, as text after '&', and the characters they stand for.
char const* const kCode[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
// Lengths of the kCode strings with their ';' included, so a named entity matches only when its
// whole name and the ';' follow the '&'.
size_t const kCodeLen[] = {4, 3, 3, 5, 5};
char const kCodeChar[] = {'&', '<', '>', '"', '\''};
// Entry count shared by kCode, kCodeLen and kCodeChar, which are indexed together.
constexpr int kCodeCount = 5;

// One character of the source: a byte, or a lead byte 0xC0 and up with the
// 1 to 3 bytes that follow it. n is 0 at the end of the input; when the input
// ends inside a sequence, n counts the bytes that were there.
struct TChar {
    // Bytes of the character in source order; only the first n are set.
    unsigned char b[4];
    int n = 0;
    // Only a one-byte character can match, so no byte inside a multibyte sequence is mistaken for
    // markup.
    bool Is(char c) const { return n == 1 && b[0] == (unsigned char)c; }
    // Limited to bytes below 0x80, so the lead and trailing bytes of a multibyte character never
    // count as blanks.
    bool IsSpace() const { return n == 1 && b[0] < 0x80 && std::isspace(b[0]); }
};

// The lead byte alone sets how many bytes follow: 0xF0 and up takes 3, 0xE0 and up 2, 0xC0 and up
// 1. For example, 0xE2 gives n = 3. Trailing bytes are taken without checking their range, and a
// lone byte from 0x80 to 0xBF is a character of its own.
TChar ReadChar(TGetChar* source) {
    TChar c;
    int first = source->DoGetChar();
    // n stays 0, which every caller reads as the end of the input.
    if (first < 0) return c;
    c.b[c.n++] = (unsigned char)first;
    int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    for (int i = 0; i < more; ++i) {
        int next = source->DoGetChar();
        if (next < 0) break;
        c.b[c.n++] = (unsigned char)next;
    }
    return c;
}

// Gives a character back, last byte first.
void UngetChar(TGetChar* source, TChar const& c) {
    for (int i = c.n - 1; i >= 0; --i) source->UngetChar(c.b[i]);
}

// Value of a decimal reference: atoi's reading (blanks, a sign, digits)
// taken modulo 256, without atoi's overflow on long digit runs.
unsigned char NumericValue(char const* p, char const* end) {
    while (p < end && std::isspace((unsigned char)*p)) ++p;
    // A leading '+' or '-' is consumed, and only '-' negates.
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    unsigned value = 0;
    // Unsigned arithmetic wraps instead of overflowing, and the final cast keeps only the low
    // byte. For example, "300" gives 300 and then 44.
    for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10 + unsigned(*p - '0');
    // Negation also wraps: "-1" gives 0xFFFFFFFF, whose low byte is 255.
    return (unsigned char)(negative ? 0u - value : value);
}

// Decodes the entities of the first n bytes of buf in place; returns the new
// length.
size_t DecodeEntities(char* buf, size_t n, bool* startsWithEntity) {
    // Set only when a reference starts at offset 0, so startsWithEntity reports on the first
    // decoded character alone.
    bool first = false;
    size_t r = 0, w = 0;
    // The next ';' at or after the read position, kept between references
    // so that a text full of "&#" without ';' is not scanned again each time.
    char* semi = nullptr;
    bool noSemi = false;
    while (r < n) {
        if (buf[r] == '&') {
            size_t used = 0;
            char c = 0;
            for (int k = 0; k < kCodeCount && !used; ++k) {
                // n - r - 1 is how many bytes follow the '&'. Checking it first keeps memcmp
                // inside the n bytes, and the loop stops at the first name that matches.
                if (n - r - 1 >= kCodeLen[k] && std::memcmp(buf + r + 1, kCode[k], kCodeLen[k]) == 0) {
                    used = 1 + kCodeLen[k];
                    c = kCodeChar[k];
                }
            }
            // Decimal references are tried only when no named entity matched. Once noSemi is set,
            // no ';' is left in the buffer, so every later "&#" is copied unchanged.
            if (!used && r + 1 < n && buf[r + 1] == '#' && !noSemi) {
                // The cached ';' is reused while it still lies past the "&#". When it lies before
                // r + 2 it belonged to an earlier reference, and the search restarts from r + 2.
                if (!semi || semi < buf + r + 2) {
                    semi = static_cast<char*>(std::memchr(buf + r + 2, ';', n - r - 2));
                    noSemi = semi == nullptr;
                }
                if (semi) {
                    c = char(NumericValue(buf + r + 2, semi));
                    // used covers everything from the '&' through the ';'. For "&#65;" at r = 0,
                    // semi is at offset 4, NumericValue reads "65", and used = 5.
                    used = size_t(semi - (buf + r)) + 1;
                }
            }
            if (used) {
                if (r == 0) first = true;
                buf[w++] = c;
                r += used;
                continue;
            }
        }
        // w never passes r, since each reference writes one byte for three or more read, so
        // writing in place never overwrites bytes not yet read.
        buf[w++] = buf[r++];
    }
    if (startsWithEntity) *startsWithEntity = first;
    return w;
}

// A token as the parser sees it.
struct TToken {
    std::string text;
    // True for a token read between double quotes; such a token never counts as markup.
    bool quoted = false;
    bool entity = false; // the first character came from an entity
    bool end = false;    // the input ended before the token began

    // Markup characters count only when written as themselves.
    bool Is(char c) const { return !quoted && !entity && text.size() == 1 && text[0] == c; }
    bool StartsWith(char c) const { return !quoted && !entity && !text.empty() && text[0] == c; }
    // Built from data and size, so bytes after an embedded NUL from "&#0;" stay in the str.
    str AsStr() const { return str(text.data(), text.size()); }
};

// Only blanks and the three markup characters end a plain run; '/', '?' and '"' become part of it.
bool EndsPlainToken(TChar const& c) { return c.IsSpace() || c.Is('<') || c.Is('>') || c.Is('='); }

// Skips blanks, then reads one of three kinds of token: a single '<', '>' or '=', a quoted string
// up to the next '"' or the end of input, or a plain run. A plain run stops at a blank or markup
// character, which is given back for the next call.
TToken ReadToken(TGetChar* source) {
    TToken t;
    t.text.reserve(256);
    TChar c;
    do {
        c = ReadChar(source);
        // end is set only when the input ends before any non-blank character, so a token cut short
        // by the end still comes back with its text.
        if (c.n == 0) {
            t.end = true;
            return t;
        }
    } while (c.IsSpace());

    if (c.Is('<') || c.Is('>') || c.Is('=')) {
        t.text.assign(1, char(c.b[0]));
        return t;
    }
    // Inside quotes, blanks, '<', '>' and '=' are kept as text, and a '"' can appear only as an
    // entity.
    if (c.Is('"')) {
        t.quoted = true;
        for (;;) {
            c = ReadChar(source);
            if (c.n == 0 || c.Is('"')) break;
            t.text.append(reinterpret_cast<char const*>(c.b), size_t(c.n));
        }
    } else {
        // The first character is given back so the loop below reads it like any other.
        UngetChar(source, c);
        for (;;) {
            c = ReadChar(source);
            if (c.n == 0) break;
            if (EndsPlainToken(c)) {
                // The character that ended the run is left in the source for the next token.
                UngetChar(source, c);
                // "a/>" reads as a, / and >.
                if (c.Is('>') && t.text.size() > 1 && t.text.back() == '/') {
                    // Pushed after the '>' so it is read first: the next call returns "/" alone,
                    // and the one after returns ">". A lone "/" of size 1 is left as it is, so
                    // "<br />" also yields a "/" token.
                    source->UngetChar('/');
                    t.text.pop_back();
                }
                break;
            }
            t.text.append(reinterpret_cast<char const*>(c.b), size_t(c.n));
        }
    }
    // Entities are decoded only after the token is cut, so "&lt;" or "&#61;" can never end or
    // split a token. The entity flag stops a decoded '<' or '/' from counting as markup in Is and
    // StartsWith.
    t.text.resize(DecodeEntities(t.text.data(), t.text.size(), &t.entity));
    return t;
}

// Tags without a body: the XML declaration, a doctype, and any name beginning with "!--".
bool IsSpecialTag(std::string const& name) {
    return name == "?xml" || name == "!DOCTYPE" || name.compare(0, 3, "!--") == 0;
}

// Appends n bytes to out at *position.
void Put(str* out, unsigned int* position, char const* data, size_t n) {
    *position = out->overlay(int(*position), data, unsigned(n), false);
}

// Uses length() rather than a scan for NUL, so every byte of the str is written.
void Put(str* out, unsigned int* position, str const& text) { Put(out, position, text.c_str(), text.length()); }

// Writes in chunks of at most 32 from kSpaces; for example, n = 70 writes 32, 32 and 6. Zero or
// negative n writes nothing.
void PutSpaces(str* out, unsigned int* position, int n) {
    static char const kSpaces[] = "                                ";
    while (n > 0) {
        int k = n < 32 ? n : 32;
        Put(out, position, kSpaces, size_t(k));
        n -= k;
    }
}

} // namespace

// State shared by every level of one parse: the source all levels read from, and stop, which once
// set ends the loop of each ParseLevel on the way back up.
struct TXmlNode::TParse {
    TGetChar* source;
    bool stop = false;
};

// An empty unquoted result marks the end of the input. An empty quoted token "" also yields an
// empty str and is told apart by *quoted. Each output pointer may be null.
str nbGetToken(TGetChar* source, bool* quoted, bool* startsWithEntity, int* length) {
    TToken t = ReadToken(source);
    if (quoted) *quoted = t.quoted;
    if (startsWithEntity) *startsWithEntity = t.entity;
    if (length) *length = int(t.text.size());
    return t.end ? str() : t.AsStr();
}

void removeXMLEscapeChars(str& text, int* length, bool* startsWithEntity) {
    // The decoded bytes may run past an embedded NUL; the buffer's size
    // bounds what may be read.
    size_t held = text.rep() ? text.rep()->mCapacity - 1 : 0;
    // A null or non-positive length decodes nothing. held, the capacity less one, bounds how many
    // bytes are read.
    size_t n = length && *length > 0 ? size_t(*length) : 0;
    if (n > held) n = held;
    std::string buf(text.c_str(), n);
    size_t w = DecodeEntities(buf.data(), n, startsWithEntity);
    // text is rebuilt only when decoding shortened it; otherwise it is left as it was.
    if (w < n) text = str(buf.data(), w);
    if (length) *length = int(w);
}

// Each byte is escaped on its own, so the UTF-8 pair 0xC3 0xA9 becomes "&#195;&#169;", a tab
// becomes "&#9;" and '=' becomes "&#61;". A null text gives an empty str.
str xmlSafeString(char const* text) {
    if (!text) return str();
    size_t n = std::strlen(text);
    std::string out;
    // A capacity guess only; the string grows if the escapes make it longer.
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)text[i];
        int entity = -1;
        for (int k = 0; k < kCodeCount; ++k)
            if (c == (unsigned char)kCodeChar[k]) entity = k;
        if (entity >= 0) {
            out += '&';
            out += kCode[entity];
        } else if (c < 32 || c >= 0x80 || c == '=') {
            // '=' would split the text into separate pieces on reading.
            out += "&#" + std::to_string(c) + ";";
        } else {
            out += char(c);
        }
    }
    return str(out.data(), out.size());
}

TXmlNode::TXmlNode() = default;

TXmlNode::TXmlNode(char const* name) : mName(name) {}

TXmlNode::~TXmlNode() = default;

// The default hook adds a child of that name. If a subclass returns null, the tag's attributes are
// dropped and parsing stays at the current level.
TXmlNode* TXmlNode::OnOpenTag(str const& name) { return CreateChild(name.c_str()); }

// The default tree ignores ends. ParseTag passes the end tag's token, or ">" when a tag closes
// itself.
void TXmlNode::OnEndTag(str const&) {}

// Pieces are joined by one space. mContentLength is kept apart from mContent because the text may
// hold NUL bytes, so the str alone cannot give its length. A negative length counts as zero.
void TXmlNode::OnContent(str const& text, int length) {
    if (length < 0) length = 0;
    // The separator goes in only after a first piece, so the content never starts with a space.
    if (mContentLength != 0) mContentLength = int(mContent.overlay(mContentLength, " ", 1, true));
    // text may hold bytes past an embedded NUL; its buffer bounds the copy.
    size_t held = text.rep() ? text.rep()->mCapacity - 1 : 0;
    unsigned n = unsigned(size_t(length) < held ? size_t(length) : held);
    // overlay's result becomes the new end of the content.
    mContentLength = int(mContent.overlay(mContentLength, text.c_str(), n, true));
}

// Attributes are appended, so a repeated name is stored twice and GetAttribute finds the first.
void TXmlNode::OnAttribute(str const& name, str const& value, bool quoted) {
    mAttributes.push_back(TXmlAttribute{name, value, quoted});
}

// The node owns the child. The returned pointer stays valid while the parent lives, since growing
// the vector moves only the unique_ptr.
TXmlNode* TXmlNode::CreateChild(char const* name) {
    mChildren.push_back(std::make_unique<TXmlNode>(name));
    return mChildren.back().get();
}

// A linear scan comparing names byte for byte; a null name finds nothing.
TXmlNode* TXmlNode::GetChild(char const* name) const {
    if (!name) return nullptr;
    for (auto const& child : mChildren)
        if (std::strcmp(child->mName.c_str(), name) == 0) return child.get();
    return nullptr;
}

// Steps a cursor kept in the node; ResetChildren starts over. The bound is reread on each call, so
// children added in the meantime are visited too.
bool TXmlNode::GetNextChild(str* name, TXmlNode** node) {
    if (mChildCursor >= mChildren.size()) return false;
    TXmlNode* child = mChildren[mChildCursor++].get();
    if (name) *name = child->mName;
    if (node) *node = child;
    return true;
}

// The same cursor walk over the attributes, reset by ResetAttributes.
bool TXmlNode::GetNextAttribute(str* name, str* value) {
    if (mAttributeCursor >= mAttributes.size()) return false;
    TXmlAttribute const& a = mAttributes[mAttributeCursor++];
    if (name) *name = a.mName;
    if (value) *value = a.mValue;
    return true;
}

str TXmlNode::GetAttribute(char const* name, bool* quoted) const {
    if (!name) return str();
    for (auto const& a : mAttributes) {
        if (std::strcmp(a.mName.c_str(), name) == 0) {
            if (quoted) *quoted = a.mQuoted;
            return a.mValue;
        }
    }
    return str();
}

// Replaces the value of the first attribute with that name and marks it quoted. A null name
// matches an attribute whose name is empty.
void TXmlNode::SetAttribute(char const* name, char const* value) {
    for (auto& a : mAttributes) {
        if (std::strcmp(a.mName.c_str(), name ? name : "") == 0) {
            a.mValue = value;
            a.mQuoted = true;
            return;
        }
    }
    mAttributes.push_back(TXmlAttribute{str(name), str(value), true});
}

// Stores the decimal text of value; for example, -12 becomes "-12".
void TXmlNode::SetAttribute(char const* name, int value) {
    SetAttribute(name, str::getFormatted("%d", value).c_str());
}

// Called with the '<' already read. State 0 takes the tag name, state 1 an attribute name or '=',
// and state 2 the value. pending holds the last word seen in state 1, so in "<a b c=d>" b is
// replaced by c and only c=d is kept.
TXmlNode* TXmlNode::ParseTag(TParse& parse, bool* isEndTag) {
    *isEndTag = false;
    TXmlNode* child = nullptr;
    bool special = false;
    TToken pending;
    int state = 0;
    for (;;) {
        // Input that ends inside a tag stops the whole parse.
        TToken t = ReadToken(parse.source);
        if (t.end) {
            parse.stop = true;
            return nullptr;
        }
        if (t.Is('>')) {
            // A tag whose last pending word starts with '/' or '?' closes itself; for example,
            // "<br/>" reads br, / and >. The special tags close themselves too. Returning null
            // keeps the parser at the current level.
            if (pending.StartsWith('/') || pending.StartsWith('?') || special) {
                OnEndTag(str(">"));
                return nullptr;
            }
            // For an open tag the caller descends into child; for an end tag child is null here.
            return child;
        }
        if (state == 0) {
            if (t.StartsWith('/')) {
                // An end tag; its name is not compared with the open tag.
                *isEndTag = true;
                OnEndTag(t.AsStr());
            } else {
                child = OnOpenTag(t.AsStr());
                special = IsSpecialTag(t.text);
            }
            state = 1;
        } else if (state == 1) {
            if (t.Is('='))
                state = 2;
            else
                pending = std::move(t);
        } else {
            // Attributes go to the child only, so a null child from OnOpenTag drops them.
            if (child) child->OnAttribute(pending.AsStr(), t.AsStr(), t.quoted);
            pending = TToken();
            state = 1;
        }
    }
}

// Reads the content of node up to its end tag. Each token other than '<' is one content piece, so
// "hello  world" reaches OnContent as "hello" and "world" and is stored as "hello world". Quoted
// strings arrive as content too.
void TXmlNode::ParseLevel(TXmlNode* node, TParse& parse, int depth) {
    while (!parse.stop) {
        TToken t = ReadToken(parse.source);
        if (t.end) {
            parse.stop = true;
            return;
        }
        if (!t.Is('<')) {
            node->OnContent(t.AsStr(), int(t.text.size()));
            continue;
        }
        bool isEndTag = false;
        TXmlNode* child = node->ParseTag(parse, &isEndTag);
        // Any end tag closes the current level, whatever its name.
        if (isEndTag) return;
        // A tag that closed itself, a special tag, or a null child from OnOpenTag: parsing
        // continues at this level.
        if (!child) continue;
        // The root is depth 0, so children are followed down to depth kMaxDepth - 1. A tag one
        // level deeper stops the parse, after OnOpenTag has already created its node.
        if (depth + 1 >= kMaxDepth) {
            WriteDbg("XML: elements nested deeper than %d levels; the rest of the input is ignored", kMaxDepth);
            parse.stop = true;
            return;
        }
        ParseLevel(child, parse, depth + 1);
    }
}

// Each call uses a fresh TParse, so a stop from an earlier parse does not carry over.
void TXmlNode::Parse(TGetChar* source) {
    if (!source) return;
    TParse parse{source};
    ParseLevel(this, parse, 0);
}

void TXmlNode::ParseString(char const* text) {
    if (!text) return;
    // A container's header holds zero bytes, so its length comes from the
    // header, not from the text: the caller hands the whole container.
    if (text[0] == 'Z' && text[1] == 'X' && text[2] == 'M' && text[3] == 'L') {
        // The && chain above stops at the first byte that differs, so a shorter NUL-terminated
        // text is never read past its end. The header's packed length plus the header size gives
        // the whole container.
        size_t const length = nbZxmlContainerLength(text);
        // Declared lengths above the header plus twice kZxmlMaxUnpacked are refused with a debug
        // line, and nothing is parsed.
        if (length > kZxmlHeaderSize + 2ul * kZxmlMaxUnpacked) {
            WriteDbg("XML: a container in memory declares %zu bytes", length);
            return;
        }
        DecompressAndParse(text, length);
        return;
    }
    // For plain text the length is taken up to the first NUL.
    ParseString(text, std::strlen(text));
}

void TXmlNode::ParseString(char const* data, size_t length) {
    if (!data) return;
    // Here the length is given, so the data may hold NUL bytes and the container check reads only
    // the magic.
    if (nbIsZxml(data, length)) {
        DecompressAndParse(data, length);
        return;
    }
    TGetCharString source(data, length);
    Parse(&source);
}

// The unpacked text lives in a local vector that outlasts the Parse call reading it.
bool TXmlNode::DecompressAndParse(char const* data, size_t length) {
    std::vector<char> text;
    if (!nbZxmlUnpack(data, length, &text)) return false;
    TGetCharString source(text.data(), text.size());
    Parse(&source);
    return true;
}

// Opens the resource as a character source and peeks at four bytes to tell a container from plain
// text. A container is read whole into memory for unpacking; plain text is rewound and parsed as
// it streams.
bool TXmlNode::ParseFile(char const* name) {
    if (!name) return false;
    // When the resource does not open, the function returns false and the node is untouched.
    TGetCharFile source(nb_open(name, kFileRead), str(name));
    if (!source.IsOpen()) return false;
    char magic[4];
    int got = 0;
    for (; got < 4; ++got) {
        int c = source.DoGetChar();
        if (c < 0) break;
        magic[got] = char(c);
    }
    // A container is read again through TFile as one block, since unpacking needs all of it in
    // memory.
    if (got == 4 && nbIsZxml(magic, 4)) {
        TFile file;
        if (!file.Open(name, kFileRead)) return false;
        unsigned long size = file.Size();
        // The file size is bounded the same way as in ParseString before the buffer is allocated.
        if (size > kZxmlHeaderSize + 2ul * kZxmlMaxUnpacked) {
            WriteDbg("XML: %s is too large for a container (%lu bytes)", name, size);
            return false;
        }
        std::vector<char> data(size);
        // Trimmed to the bytes Read reports, so a short read hands the unpacker only what was
        // read.
        data.resize(file.Read(data.data(), size));
        return DecompressAndParse(data.data(), data.size());
    }
    // Rewound so the four peeked bytes are parsed too; a file shorter than four bytes takes this
    // path.
    source.Rewind();
    Parse(&source);
    // true means only that the file opened; the tree may still be partial.
    return true;
}

// Renders into one str that starts with capacity mSizeHint. The hint grows to the largest output
// plus its terminator, so repeated calls on a similar tree avoid regrowing.
str TXmlNode::AsString() {
    str out;
    out._reserve(mSizeHint);
    unsigned int position = 0;
    AsString(&out, &position, 0);
    // Writing zero bytes with the last flag set ends the text at position.
    out.overlay(int(position), "", 0, true);
    if (position + 1 > mSizeHint) mSizeHint = position + 1;
    return out;
}

// For example, a node a with attribute x="1", content hi and no children at indent 0 gives the
// lines <a, then four spaces and x="1">, then hi, then </a>. Values are quoted only when mQuoted
// is set, and children go four spaces deeper.
void TXmlNode::AsString(str* out, unsigned int* position, int indent) const {
    PutSpaces(out, position, indent);
    Put(out, position, "<", 1);
    Put(out, position, mName);
    for (auto const& a : mAttributes) {
        Put(out, position, "\n", 1);
        PutSpaces(out, position, indent + 4);
        Put(out, position, xmlSafeString(a.mName.c_str()));
        Put(out, position, "=", 1);
        if (a.mQuoted) Put(out, position, "\"", 1);
        Put(out, position, xmlSafeString(a.mValue.c_str()));
        if (a.mQuoted) Put(out, position, "\"", 1);
    }
    Put(out, position, ">\n", 2);
    // Content is written only when some was added, on one line at the node's own indent.
    if (mContentLength != 0) {
        PutSpaces(out, position, indent);
        Put(out, position, xmlSafeString(mContent.c_str()));
        Put(out, position, "\n", 1);
    }
    for (auto const& child : mChildren) child->AsString(out, position, indent + 4);
    PutSpaces(out, position, indent);
    Put(out, position, "</", 2);
    Put(out, position, xmlSafeString(mName.c_str()));
    Put(out, position, ">\n", 2);
}
