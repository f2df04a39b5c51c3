// The script language's lexer: narrow (byte) or UTF-16 LE sources.
#ifndef NBLIB_LUA_LEXER_H
#define NBLIB_LUA_LEXER_H

#include <string>

#include "nblib/lua/chunkio.h"

namespace nbl {

// Tokens above the single characters, in the order of their numbers.
enum Tok : int {
    TK_FIRST = 257,
    TK_AND = 257,
    TK_BREAK,
    TK_CONTINUE,
    TK_DO,
    TK_ELSE,
    TK_ELSEIF,
    TK_END,
    TK_FALSE,
    TK_FOR,
    TK_FUNCTION,
    TK_IF,
    TK_IN,
    TK_LOCAL,
    TK_NIL,
    TK_NOT,
    TK_OR,
    TK_REPEAT,
    TK_RETURN,
    TK_THEN,
    TK_TRUE,
    TK_UNTIL,
    TK_WHILE,  // 278: last reserved word
    TK_NAME,
    TK_CONCAT,
    TK_DOTS,
    TK_EQ,
    TK_GE,
    TK_LE,
    TK_NE,
    TK_NUMBER,
    TK_STRING,
    TK_WSTRING,
    TK_SHL,
    TK_SHR,
    TK_EOS,  // 291
};

// A syntax or lexical error: the whole message, "chunk:line: what near `x'".
using SyntaxError = ChunkError;

struct Token {
    int type = TK_EOS;
    double num = 0;        // TK_NUMBER
    std::string text;      // TK_NAME, TK_STRING: the name or the string's bytes
    std::u16string wtext;  // TK_WSTRING: the units
    std::string raw;       // TK_STRING, TK_NUMBER, TK_WSTRING: the token as read (for messages)
    int line = 1;
};

class Lexer {
public:
    // `chunkId` is the chunk name as it appears in messages. Reads the first
    // character: a byte-order mark FF FE selects UTF-16 LE; a first line
    // starting with '#' is skipped.
    Lexer(ChunkInput& in, std::string chunkId);

    // Moves to the next token (the lookahead one when present).
    void Next();
    // Reads the token after the current one into `ahead`.
    void Lookahead();

    const Token& current() const { return t_; }
    const Token& ahead() const { return ahead_; }
    int line() const { return line_; }          // line of the current reading position
    int lastLine() const { return lastLine_; }  // line of the last token consumed
    bool utf16() const { return utf16_; }
    const std::string& chunkId() const { return chunkId_; }

    // "chunk:line: msg near `token'" for the current token.
    [[noreturn]] void SyntaxErr(const std::string& msg) const;
    // "chunk:line: msg near `near'".
    [[noreturn]] void ErrorNear(const std::string& msg, const std::string& near, int line) const;

    // The text of a token kind for messages ("and", "<eof>", a single char).
    static std::string TokenText(int tok);

private:
    void NextChar();
    void IncLine();
    int Lex(Token& tok);
    void ReadNumeral(Token& tok, bool dot);
    int Operator(int c, int withEq, int second, int withSecond);
    int ReadEscape(int maxHex, const std::string& raw);
    void ReadQuoted(Token& tok, int del, bool wide);
    void ReadLongString(Token* tok);
    [[noreturn]] void LexError(const std::string& msg, bool atEos, const std::string& raw) const;

    ChunkInput& in_;
    std::string chunkId_;
    bool utf16_ = false;
    int current_ = EOZ;
    int line_ = 1;
    int lastLine_ = 1;
    Token t_;
    Token ahead_;
    bool hasAhead_ = false;
};

}  // namespace nbl

#endif
