// TXmlNode: the engine's small XML tree and its lenient reader and writer.
//
// A node has a name, text content (pieces joined by single spaces),
// attributes and children, both in document order. The reader is a forgiving
// tokeniser-driven parser for the engine's own files: it does not validate,
// knows no namespaces or CDATA, and does not check that tags nest. Files may
// also come zlib-packed in the "ZXML" container (see zxml.h). The writer
// escapes every byte that is not printable ASCII as "&#N;".
#pragma once

#include "nblib/base/str.h"

#include <cstddef>
#include <memory>
#include <vector>

class TGetChar;

struct TXmlAttribute {
    str mName;
    str mValue;
    bool mQuoted = false; // the value was written between double quotes
};

class TXmlNode {
public:
    // Deepest nesting the reader follows; a deeper tag stops the parse.
    static constexpr int kMaxDepth = 256;

    TXmlNode();
    explicit TXmlNode(char const* name);
    virtual ~TXmlNode();
    TXmlNode(TXmlNode const&) = delete;
    TXmlNode& operator=(TXmlNode const&) = delete;

    // The parser builds the tree only through these hooks.
    virtual TXmlNode* OnOpenTag(str const& name);
    virtual void OnEndTag(str const& token);
    virtual void OnContent(str const& text, int length);
    virtual void OnAttribute(str const& name, str const& value, bool quoted);

    // Parses a resource. False when it cannot be opened (the node is left
    // unchanged) or is a damaged container.
    bool ParseFile(char const* name);
    // Parses text held in memory; text starting with "ZXML" is a whole
    // container, whose length its header gives.
    void ParseString(char const* text);
    void ParseString(char const* data, size_t length);
    // Parses a "ZXML" container of length bytes; false, with a debug line,
    // when the container is damaged (nothing is parsed then).
    bool DecompressAndParse(char const* data, size_t length);
    // Parses from a character source into this node.
    void Parse(TGetChar* source);

    str GetContent() const { return mContent; }
    str GetName() const { return mName; }

    // First child with exactly this name, or null.
    TXmlNode* GetChild(char const* name) const;
    void ResetChildren() { mChildCursor = 0; }
    bool GetNextChild(str* name, TXmlNode** node);
    bool HasChildren() const { return !mChildren.empty(); }

    void ResetAttributes() { mAttributeCursor = 0; }
    bool GetNextAttribute(str* name, str* value);
    // Value of the first attribute with this name, "" when none; quoted (when
    // given and the attribute exists) receives its quoted flag.
    str GetAttribute(char const* name, bool* quoted = nullptr) const;
    void SetAttribute(char const* name, char const* value);
    void SetAttribute(char const* name, int value);

    TXmlNode* CreateChild(char const* name);

    // The node and its subtree as indented text.
    str AsString();
    // Writes the subtree into out at *position and advances it; out is not
    // terminated.
    void AsString(str* out, unsigned int* position, int indent) const;

private:
    struct TParse;
    static void ParseLevel(TXmlNode* node, TParse& parse, int depth);
    TXmlNode* ParseTag(TParse& parse, bool* isEndTag);

    str mContent;
    int mContentLength = 0;
    unsigned int mSizeHint = 4096;
    str mName;
    std::vector<std::unique_ptr<TXmlNode>> mChildren;
    size_t mChildCursor = 0;
    std::vector<TXmlAttribute> mAttributes;
    size_t mAttributeCursor = 0;
};

// Reads one token (see xml.cpp). quoted tells a "..." token; startsWithEntity
// that its first character came from an entity; length is the decoded
// length, which counts bytes past an embedded NUL. An empty unquoted token
// means the end of the input.
str nbGetToken(TGetChar* source, bool* quoted, bool* startsWithEntity, int* length);

// Decodes the entities of the first *length bytes of text in place and
// updates *length: the five named ones and decimal "&#N;" (taken modulo 256).
void removeXMLEscapeChars(str& text, int* length, bool* startsWithEntity);

// Escapes text for output: bytes below 32 and from 0x80 up, and '=', become
// "&#N;"; the five entity characters their named entities.
str xmlSafeString(char const* text);
