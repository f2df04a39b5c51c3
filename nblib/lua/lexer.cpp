// The script language's lexer.
//
// Characters are whole units: bytes for a narrow source, 16-bit values for a
// UTF-16 one. Character classes are ASCII only (no locale). Everything but
// wide literals keeps the low byte of each unit.
#include "nblib/lua/lexer.h"

#include "nblib/lua/object.h"

namespace nbl {

namespace {

// TokenText indexes this by tok - TK_FIRST, so its order follows the token codes. The reserved
// words come first; names beginning with '*' stand for whole token classes.
const char* const kTokenNames[] = {
    "and",  "break", "continue", "do",     "else",   "elseif", "end",    "false",    "for",
    "function", "if", "in",      "local",  "nil",    "not",    "or",     "repeat",   "return",
    "then", "true",  "until",    "while",  "*name",  "..",     "...",    "==",       ">=",
    "<=",   "~=",    "*number",  "*string", "*wstring", "<<",  ">>",     "<eof>",
};
// The words from "and" through "while" at the front of the table.
constexpr int kNumReserved = TK_WHILE - TK_FIRST + 1;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(int c) { return IsAlpha(c) || IsDigit(c); }
// Covers space, tab, newline, vertical tab, form feed and carriage return. Units above 127 are
// never spaces, letters or digits.
bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsCntrl(int c) { return (c >= 0 && c < 32) || c == 127; }

// Linear search; 0 means a plain name, since reserved codes start at TK_FIRST, above every
// single-character token.
int ReservedWord(const std::string& s) {
    for (int i = 0; i < kNumReserved; i++)
        if (s == kTokenNames[i]) return TK_FIRST + i;
    return 0;
}

}  // namespace

std::string Lexer::TokenText(int tok) {
    // A single-character token is its own code, so '+' gives "+"; codes past TK_EOS give "?".
    if (tok < TK_FIRST) return std::string(1, static_cast<char>(tok));
    if (tok <= TK_EOS) return kTokenNames[tok - TK_FIRST];
    return "?";
}

Lexer::Lexer(ChunkInput& in, std::string chunkId) : in_(in), chunkId_(std::move(chunkId)) {
    // The bytes FF FE at the start select UTF-16 with the low byte first and are consumed.
    // Otherwise the bytes read are handed back to the input.
    int b0 = in_.Get();
    if (b0 == 0xFF) {
        int b1 = in_.Get();
        if (b1 == 0xFE) {
            utf16_ = true;
        } else {
            in_.Unget(b1);
            in_.Unget(b0);
        }
    } else {
        in_.Unget(b0);
    }
    NextChar();
    // A first line starting with '#' is skipped. current_ stops on the newline, so that line is
    // still counted.
    if (current_ == '#') {
        while (current_ != '\n' && current_ != EOZ) NextChar();
    }
}

void Lexer::NextChar() {
    if (!utf16_) {
        current_ = in_.Get();
        return;
    }
    int lo = in_.Get();
    int hi = lo == EOZ ? EOZ : in_.Get();
    // Units are built low byte first: bytes 41 00 give 0x0041. An odd final byte ends the input.
    current_ = (hi == EOZ) ? EOZ : (lo | (hi << 8));
}

void Lexer::IncLine() {
    // Called with current_ on '\n'; it consumes the newline and counts one line.
    NextChar();
    ++line_;
}

void Lexer::Next() {
    // Records the line where the previous token ended. A token read ahead earlier is used instead
    // of lexing again.
    lastLine_ = line_;
    if (hasAhead_) {
        t_ = std::move(ahead_);
        hasAhead_ = false;
    } else {
        t_.type = Lex(t_);
    }
    t_.line = line_;
}

void Lexer::Lookahead() {
    // t_ stays current; the next call to Next takes this token.
    ahead_.type = Lex(ahead_);
    ahead_.line = line_;
    hasAhead_ = true;
}

void Lexer::ErrorNear(const std::string& msg, const std::string& near, int line) const {
    // Gives, for example, "name:3: unfinished string near `"abc'". It throws, so callers never
    // continue past it; the switch cases that call LexError need no break.
    std::string m = chunkId_ + ":" + std::to_string(line) + ": " + msg + " near `";
    // Messages are C strings: the text stops at a zero byte.
    m.append(near.c_str());
    m += "'";
    throw SyntaxError{std::move(m)};
}

void Lexer::SyntaxErr(const std::string& msg) const {
    // Names show their text and literals their source form, so an error near a string shows its
    // quotes.
    std::string near;
    switch (t_.type) {
        case TK_NAME: near = t_.text; break;
        case TK_STRING:
        case TK_WSTRING:
        case TK_NUMBER: near = t_.raw; break;
        default: near = TokenText(t_.type); break;
    }
    ErrorNear(msg, near, line_);
}

void Lexer::LexError(const std::string& msg, bool atEos, const std::string& raw) const {
    // An error at end of input shows "<eof>" instead of the partial text.
    ErrorNear(msg, atEos ? TokenText(TK_EOS) : raw, line_);
}

// A one-character operator, or the two-character one it starts.
int Lexer::Operator(int c, int withEq, int second, int withSecond) {
    // '=' is tried first: "<=" gives TK_LE, "<<" gives TK_SHL, and '<' followed by anything else
    // gives '<' with that character not consumed.
    NextChar();
    if (current_ == '=') {
        NextChar();
        return withEq;
    }
    if (second && current_ == second) {
        NextChar();
        return withSecond;
    }
    return c;
}

int Lexer::Lex(Token& tok) {
    // Loops past spaces, newlines and comments. It returns the token code and fills tok's text,
    // raw, num or wtext as the kind needs.
    tok.raw.clear();
    for (;;) {
        switch (current_) {
            case '\n':
                IncLine();
                continue;
            case '-':
                NextChar();
                if (current_ != '-') return '-';
                // "--" starts a comment; "--[[" makes it a long comment. A "--[" without a second
                // '[' is an ordinary line comment.
                NextChar();
                if (current_ == '[') {
                    NextChar();
                    if (current_ == '[') {
                        ReadLongString(nullptr);
                        continue;
                    }
                }
                while (current_ != '\n' && current_ != EOZ) NextChar();
                continue;
            case '[':
                NextChar();
                // "[[" opens a long string; a lone '[' is an operator.
                if (current_ != '[') return '[';
                ReadLongString(&tok);
                return TK_STRING;
            case '=': return Operator('=', TK_EQ, 0, 0);
            case '<': return Operator('<', TK_LE, '<', TK_SHL);
            case '>': return Operator('>', TK_GE, '>', TK_SHR);
            case '~': return Operator('~', TK_NE, 0, 0);
            case '"':
            case '\'':
                ReadQuoted(tok, current_, false);
                return TK_STRING;
            case '.':
                NextChar();
                if (current_ == '.') {
                    NextChar();
                    if (current_ == '.') {
                        NextChar();
                        return TK_DOTS;
                    }
                    return TK_CONCAT;
                }
                // '.' followed by a digit is a number such as ".5".
                if (!IsDigit(current_)) return '.';
                ReadNumeral(tok, true);
                return TK_NUMBER;
            case EOZ:
                return TK_EOS;
            default: {
                int c = current_;
                if (IsSpace(c)) {
                    NextChar();
                    continue;
                }
                if (IsDigit(c)) {
                    ReadNumeral(tok, false);
                    return TK_NUMBER;
                }
                if (IsAlpha(c) || c == '_') {
                    std::string name;
                    do {
                        name += static_cast<char>(current_);
                        NextChar();
                    } while (IsAlnum(current_) || current_ == '_');
                    // Only L followed directly by a double quote opens a wide literal; L'x' is the
                    // name L and then a string.
                    if (current_ == '"' && name == "L") {
                        tok.raw = "L";
                        ReadQuoted(tok, '"', true);
                        return TK_WSTRING;
                    }
                    if (int r = ReservedWord(name)) return r;
                    tok.text = std::move(name);
                    return TK_NAME;
                }
                // Units above 254 and control characters are rejected. Any other unit, such as
                // '+', is returned as its own code.
                if (c > 254) ErrorNear("invalid wide char", "char(" + std::to_string(c) + ")", line_);
                if (IsCntrl(c)) ErrorNear("invalid control char", "char(" + std::to_string(c) + ")", line_);
                NextChar();
                return c;
            }
        }
    }
}

void Lexer::ReadNumeral(Token& tok, bool dot) {
    std::string& s = tok.raw;
    // raw collects the numeral's text: digits, a '.', a fraction, and an exponent with an optional
    // sign.
    if (dot) s += '.';
    while (IsDigit(current_)) {
        s += static_cast<char>(current_);
        NextChar();
    }
    if (current_ == '.') {
        s += '.';
        NextChar();
        // "1..x" is rejected; a space is needed to write "1 .. x".
        if (current_ == '.') {
            s += '.';
            NextChar();
            LexError("ambiguous syntax (decimal point x string concatenation)", false, s);
        }
    }
    while (IsDigit(current_)) {
        s += static_cast<char>(current_);
        NextChar();
    }
    if (current_ == 'e' || current_ == 'E') {
        s += static_cast<char>(current_);
        NextChar();
        if (current_ == '+' || current_ == '-') {
            s += static_cast<char>(current_);
            NextChar();
        }
        while (IsDigit(current_)) {
            s += static_cast<char>(current_);
            NextChar();
        }
    }
    // The collected text is converted by StrToNumber, and its rejection is reported as malformed.
    if (!StrToNumber(s.c_str(), &tok.num)) LexError("malformed number", false, s);
}

// After a backslash: the unit an escape stands for, or -1 for none (the
// input ended; the caller reports it). `\x' takes up to maxHex digits.
int Lexer::ReadEscape(int maxHex, const std::string& raw) {
    // An unknown escape gives the character itself, so "\q" gives 'q' and "\"" gives '"'.
    int c = current_;
    switch (c) {
        case 'a': NextChar(); return '\a';
        case 'b': NextChar(); return '\b';
        case 'f': NextChar(); return '\f';
        case 'n': NextChar(); return '\n';
        case 'r': NextChar(); return '\r';
        case 't': NextChar(); return '\t';
        case 'v': NextChar(); return '\v';
        // A backslash before a newline keeps the newline and counts the line.
        case '\n': IncLine(); return '\n';
        // Not consumed, so the caller's loop meets EOZ and reports the unfinished string.
        case EOZ: return -1;
        case 'x': {
            NextChar();
            int v = 0, n = 0;
            // At most maxHex digits: narrow "\x414" gives 0x41 followed by '4'.
            while (n < maxHex && HexDigitValue(current_) >= 0) {
                v = v * 16 + HexDigitValue(current_);
                n++;
                NextChar();
            }
            return n ? v : 'x';  // "\x" without digits is the letter itself
        }
        default: {
            if (!IsDigit(c)) {
                NextChar();
                return c;
            }
            // Up to three decimal digits: "\65" gives 65, and "\1234" gives 123 with '4' left as
            // text.
            int v = 0, n = 0;
            do {
                v = 10 * v + (current_ - '0');
                NextChar();
            } while (++n < 3 && IsDigit(current_));
            // Narrow and wide literals alike are limited to 255 here.
            if (v > 255) LexError("escape sequence too large", false, raw);
            return v;
        }
    }
}

// A quoted literal up to its closing delimiter. Narrow strings keep the low
// byte of each unit; wide ones (opened by L") keep whole units.
void Lexer::ReadQuoted(Token& tok, int del, bool wide) {
    std::string& raw = tok.raw;
    tok.wtext.clear();
    raw += static_cast<char>(del);
    NextChar();
    // A wide unit 0x263A goes whole into wtext, but raw keeps only 0x3A; raw holds the decoded
    // units, not the escape text.
    auto put = [&](int unit) {
        if (wide) tok.wtext += static_cast<char16_t>(unit);
        raw += static_cast<char>(unit & 0xFF);
    };
    while (current_ != del) {
        switch (current_) {
            // A newline inside quotes must be escaped. LexError throws, so these cases do not fall
            // through.
            case EOZ: LexError("unfinished string", true, raw);
            case '\n': LexError("unfinished string", false, raw);
            case '\\': {
                NextChar();
                int unit = ReadEscape(wide ? 4 : 2, raw);
                if (unit >= 0) put(unit);
                break;
            }
            default:
                put(current_);
                NextChar();
        }
    }
    raw += static_cast<char>(del);
    NextChar();
    // text is raw without its quotes. A wide literal's text is left unset, and its raw starts with
    // the "L" the caller put there.
    if (!wide) tok.text.assign(raw, 1, raw.size() - 2);
}

// Reads a long string or comment after its opening "[["; nested pairs of
// brackets are counted. With tok null it is a comment.
void Lexer::ReadLongString(Token* tok) {
    std::string raw = "[[";
    int depth = 0;
    // The caller consumed the first '['.
    NextChar();  // the second '['
    // A newline right after the opening brackets is dropped from the text but still counted.
    if (current_ == '\n') IncLine();
    for (;;) {
        switch (current_) {
            case EOZ:
                LexError(tok ? "unfinished long string" : "unfinished long comment", true, raw);
            case '[':
                raw += '[';
                NextChar();
                // "[[a [[b]] c]]": the inner "[[" raises depth to 1, its "]]" lowers it back, and
                // the last "]]" ends the string.
                if (current_ == '[') {
                    depth++;
                    raw += '[';
                    NextChar();
                }
                continue;
            case ']':
                raw += ']';
                NextChar();
                if (current_ == ']') {
                    // Only the outermost "]]" closes. text is raw without the two brackets at each
                    // end.
                    if (depth == 0) {
                        raw += ']';
                        NextChar();
                        if (tok) {
                            tok->text.assign(raw, 2, raw.size() - 4);
                            tok->raw = std::move(raw);
                        }
                        return;
                    }
                    depth--;
                    raw += ']';
                    NextChar();
                }
                continue;
            case '\n':
                raw += '\n';
                IncLine();
                if (!tok) raw.clear();  // a comment's text is not kept
                continue;
            default:
                // Wide units keep only their low byte.
                raw += static_cast<char>(current_ & 0xFF);
                NextChar();
        }
    }
}

}  // namespace nbl
