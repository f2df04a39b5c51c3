// Writing precompiled chunks, and the readable listing of a prototype.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "nblib/lua/compile.h"
#include "nblib/lua/object.h"
#include "nblib/lua/opcodes.h"

namespace nbl {

namespace {

// Builds a chunk in memory in the requested byte order.
class ChunkWriter {
public:
    // bigEndian picks the order of every multi-byte field, and the header flag records it.
    explicit ChunkWriter(bool bigEndian) : big_(bigEndian) {}

    void Byte(int b) { out_ += static_cast<char>(b); }
    void Bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    void U32(uint32_t v) {
        // Writes the most significant byte first when big: 0x01020304 gives 01 02 03 04, otherwise
        // 04 03 02 01.
        for (int i = 0; i < 4; i++) Byte(big_ ? (v >> (24 - 8 * i)) & 0xFF : (v >> (8 * i)) & 0xFF);
    }
    // Negative ints are written as their 32-bit two's-complement pattern.
    void Int(int v) { U32(static_cast<uint32_t>(v)); }
    void U16(uint16_t v) {
        Byte(big_ ? v >> 8 : v & 0xFF);
        Byte(big_ ? v & 0xFF : v >> 8);
    }
    // The double's bit pattern is copied through memcpy and written as 8 bytes in the chosen
    // order.
    void Number(double d) {
        uint64_t u;
        std::memcpy(&u, &d, sizeof u);
        for (int i = 0; i < 8; i++) Byte(big_ ? (u >> (56 - 8 * i)) & 0xFF : (u >> (8 * i)) & 0xFF);
    }
    // Length including the terminating zero, then the bytes and the zero;
    // 0 for no string.
    void Str(const String* s) {
        // Otherwise Length writes len+1: "abc" becomes 4, then a, b, c and a zero byte.
        if (s == nullptr) {
            U32(0);
            return;
        }
        Length(s->len);
        Bytes(s->data(), s->len);
        Byte(0);
    }
    // Follows the same length rule, counted in 16-bit units, with each unit and the final zero
    // written as two bytes. Unlike Str it takes no null string.
    void WStr(const String* s) {
        Length(s->len);
        for (size_t i = 0; i < s->len; i++) U16(s->wdata()[i]);
        U16(0);
    }

    void Header() {
        Bytes("\033Lua", 4);
        Byte(0x50);
        // Byte order flag: 0 for big-endian, 1 for little-endian.
        Byte(big_ ? 0 : 1);
        Byte(4);  // int
        Byte(4);  // size_t
        Byte(4);  // Instruction
        Byte(SIZE_OP);
        Byte(SIZE_A);
        Byte(SIZE_B);
        Byte(SIZE_C);
        Byte(8);  // number
        // A fixed number in the chunk's own 8-byte encoding follows the size fields.
        Number(31415926.5358979);
    }

    void Function(const Proto* f, const String* parentSource) {
        // The source is written only when it differs from the enclosing function's, so nested
        // functions of the same chunk store length 0. The top level passes null as parent, so its
        // own source is always written.
        Str(f->source == parentSource ? nullptr : f->source);
        Int(f->lineDefined);
        // These four fields are single bytes, so only their low 8 bits are kept.
        Byte(f->nups);
        Byte(f->numparams);
        Byte(f->is_vararg);
        Byte(f->maxstacksize);
        // Each list is a count followed by its items. A reader must take the sections in this
        // order: line info, locals, upvalue names, constants, nested functions, code.
        Int(static_cast<int>(f->lineinfo.size()));
        for (int line : f->lineinfo) Int(line);
        Int(static_cast<int>(f->locvars.size()));
        for (const LocVar& v : f->locvars) {
            Str(v.varname);
            Int(v.startpc);
            Int(v.endpc);
        }
        Int(static_cast<int>(f->upvalues.size()));
        for (const String* s : f->upvalues) Str(s);
        Int(static_cast<int>(f->k.size()));
        for (const Value& v : f->k) {
            // Each constant is its type tag followed by a payload chosen by the tag; other tags
            // have none.
            Byte(v.tt);
            switch (v.tt) {
                case TNUMBER: Number(v.n); break;
                case TSTRING: Str(StrValue(&v)); break;
                case TWSTRING: WStr(StrValue(&v)); break;
                default: break;  // nil
            }
        }
        Int(static_cast<int>(f->p.size()));
        // Nested prototypes are written depth-first, with this function's source passed as their
        // parent's.
        for (const Proto* p : f->p) Function(p, f->source);
        Int(static_cast<int>(f->code.size()));
        for (Instruction i : f->code) U32(i);
    }

    const std::string& data() const { return out_; }
    // False when a string was too long for the format's 32-bit lengths.
    bool ok() const { return ok_; }

private:
    // A length of UINT32_MAX or more cannot be stored as len+1 in 32 bits. ok_ is cleared and the
    // wrapped value is still written, and DumpChunk then discards the whole chunk.
    void Length(size_t len) {
        if (len >= UINT32_MAX) ok_ = false;
        U32(static_cast<uint32_t>(len + 1));
    }

    bool big_;
    bool ok_ = true;
    std::string out_;
};

void AppendF(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Each call adds at most 255 characters; vsnprintf cuts longer output.
void AppendF(std::string& out, const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    out += buf;
}

// Gives the text of a constant for listings. Numbers go through NumberToText, strings are quoted
// with escapes, wide strings get an L prefix, and other types show "?".
std::string ConstantText(const Value& v) {
    std::string s;
    switch (v.tt) {
        case TNIL: return "nil";
        case TNUMBER: {
            char buf[32];
            return std::string(buf, NumberToText(v.n, buf));
        }
        case TSTRING: {
            const String* str = StrValue(&v);
            s += '"';
            for (size_t i = 0; i < str->len; i++) {
                unsigned char c = static_cast<unsigned char>(str->data()[i]);
                // Quote and backslash are escaped, and newline becomes \n. Other bytes outside
                // 32..126 get a decimal escape: byte 200 gives \200.
                if (c == '"' || c == '\\') {
                    s += '\\';
                    s += static_cast<char>(c);
                } else if (c == '\n') {
                    s += "\\n";
                } else if (c < 32 || c >= 127) {
                    AppendF(s, "\\%d", c);
                } else {
                    s += static_cast<char>(c);
                }
            }
            s += '"';
            return s;
        }
        case TWSTRING: {
            const String* str = StrValue(&v);
            s += "L\"";
            for (size_t i = 0; i < str->len; i++) {
                unsigned u = str->wdata()[i];
                // Wide units outside 32..126 become \x and four hex digits, newline included:
                // 0x00E9 gives \x00E9, and newline gives \x000A.
                if (u == '"' || u == '\\') {
                    s += '\\';
                    s += static_cast<char>(u);
                } else if (u < 32 || u >= 127) {
                    AppendF(s, "\\x%04X", u);
                } else {
                    s += static_cast<char>(u);
                }
            }
            s += '"';
            return s;
        }
        default: return "?";
    }
}

// Opcodes whose B operand may name a constant instead of a register; for these, and also for
// GETTABLE and SELF, C may too.
bool UsesRKB(OpCode o) {
    return o == OP_SETTABLE || (o >= OP_ADD && o <= OP_POW) || o == OP_EQ || o == OP_LT || o == OP_LE;
}
bool UsesRKC(OpCode o) { return o == OP_GETTABLE || o == OP_SELF || UsesRKB(o); }

// Appends one function's listing: a header, one line per instruction numbered from 1, then its
// constants, locals and upvalue names.
void ListOne(std::string& out, const Proto* f) {
    const char* src = f->source ? f->source->data() : "=?";
    // A leading '@' or '=' marker on the source name is not shown.
    if (*src == '@' || *src == '=') src++;
    AppendF(out, "%s <%s:%d> (%zu instructions)\n", f->lineDefined == 0 ? "main" : "function", src,
            f->lineDefined, f->code.size());
    AppendF(out, "%d%s params, %d slots, %d upvalues, %zu locals, %zu constants, %zu functions\n",
            f->numparams, f->is_vararg ? "+" : "", f->maxstacksize, f->nups, f->locvars.size(), f->k.size(),
            f->p.size());
    int n = static_cast<int>(f->code.size());
    for (int pc = 0; pc < n; pc++) {
        Instruction i = f->code[pc];
        OpCode o = GetOpCode(i);
        int a = GetArgA(i), b = GetArgB(i), c = GetArgC(i), bx = GetArgBx(i), sbx = GetArgsBx(i);
        // Instructions beyond the line table show "-" as their line.
        std::string line = pc < static_cast<int>(f->lineinfo.size()) ? std::to_string(f->lineinfo[pc]) : "-";
        // An opcode outside the tables is shown as ? and its number, with no operands.
        if (o >= NUM_OPCODES) {
            AppendF(out, "\t%d\t[%s]\t?%d\n", pc + 1, line.c_str(), static_cast<int>(o));
            continue;
        }
        std::string ops, note;
        // Formats an RK operand: a register as its number, a constant as K and its index (x -
        // MAXSTACK). It adds the constant's text to the note when the index is in range.
        auto rk = [&](int x) {
            if (!IsConstantRK(x)) return std::to_string(x);
            int k = x - MAXSTACK;
            if (k < static_cast<int>(f->k.size())) {
                if (!note.empty()) note += " ";
                note += ConstantText(f->k[k]);
            }
            return "K" + std::to_string(k);
        };
        switch (kOpFormats[o]) {
            case iABC:
                switch (o) {
                    case OP_MOVE:
                    case OP_LOADNIL:
                    case OP_GETUPVAL:
                    case OP_SETUPVAL:
                    case OP_UNM:
                    case OP_NOT:
                        AppendF(ops, "%d %d", a, b);
                        if ((o == OP_GETUPVAL || o == OP_SETUPVAL) && b < static_cast<int>(f->upvalues.size()))
                            note = f->upvalues[b]->data();
                        break;
                    case OP_RETURN:
                        AppendF(ops, "%d %d", a, b);
                        break;
                    case OP_CLOSE: AppendF(ops, "%d", a); break;
                    case OP_TFORLOOP:
                        AppendF(ops, "%d %d", a, c);
                        // The loop's target comes from the jump after it, which goes from pc+1 to
                        // pc+2+sBx, plus one for 1-based numbering: pc 9 with sBx -6 shows "to 6".
                        note = "to " + std::to_string(pc + 3 + GetArgsBx(pc + 1 < n ? f->code[pc + 1] : 0));
                        break;
                    case OP_NEWTABLE:
                        AppendF(ops, "%d %d %d", a, b, c);
                        // B holds the array size in FbToInt's encoding and C the hash size as a
                        // power of two, with 0 meaning none: C 3 shows hash 8.
                        AppendF(note, "array %d, hash %d", FbToInt(b), c ? 1 << c : 0);
                        break;
                    default: {
                        std::string sb = UsesRKB(o) ? rk(b) : std::to_string(b);
                        std::string sc = UsesRKC(o) ? rk(c) : std::to_string(c);
                        AppendF(ops, "%d %s %s", a, sb.c_str(), sc.c_str());
                    }
                }
                break;
            case iABx:
                AppendF(ops, "%d %d", a, bx);
                // Global and constant loads show the named constant. SETLIST shows the first index
                // of its block: with a block size of 50, bx 120 shows "from 101".
                if ((o == OP_LOADK || o == OP_GETGLOBAL || o == OP_SETGLOBAL) && bx < static_cast<int>(f->k.size()))
                    note = ConstantText(f->k[bx]);
                else if (o == OP_SETLIST || o == OP_SETLISTO)
                    AppendF(note, "from %d", bx - bx % LFIELDS_PER_FLUSH + 1);
                break;
            case iAsBx:
                if (o == OP_JMP)
                    AppendF(ops, "%d", sbx);
                else
                    AppendF(ops, "%d %d", a, sbx);
                // A jump goes to pc+1+sBx counted from 0, shown 1-based: pc 4 with sBx 3 shows "to
                // 9".
                note = "to " + std::to_string(pc + 2 + sbx);
                break;
        }
        // Opcode names are left-aligned in at least 9 columns; a note, if any, follows after "; ".
        AppendF(out, "\t%d\t[%s]\t%-9s\t%s", pc + 1, line.c_str(), kOpNames[o], ops.c_str());
        if (!note.empty()) out += "\t; " + note;
        out += "\n";
    }
    AppendF(out, "constants (%zu):\n", f->k.size());
    for (size_t j = 0; j < f->k.size(); j++) AppendF(out, "\t%zu\t%s\n", j, ConstantText(f->k[j]).c_str());
    AppendF(out, "locals (%zu):\n", f->locvars.size());
    for (size_t j = 0; j < f->locvars.size(); j++) {
        const LocVar& v = f->locvars[j];
        // Local ranges are shown 1-based, like the instruction numbers.
        AppendF(out, "\t%zu\t%s\t%d\t%d\n", j, v.varname ? v.varname->data() : "?", v.startpc + 1, v.endpc + 1);
    }
    AppendF(out, "upvalues (%zu):\n", f->upvalues.size());
    for (size_t j = 0; j < f->upvalues.size(); j++)
        AppendF(out, "\t%zu\t%s\n", j, f->upvalues[j] ? f->upvalues[j]->data() : "?");
}

}  // namespace

// Builds the whole chunk in memory and hands it to the writer in one call, returning the writer's
// result. It returns 1 without calling the writer when a string was too long.
int DumpChunk(lua_State* L, const Proto* f, lua_Chunkwriter w, void* data, bool bigEndian) {
    ChunkWriter out(bigEndian);
    out.Header();
    out.Function(f, nullptr);
    if (!out.ok()) return 1;  // nothing written rather than a chunk that cannot be read back
    return w(L, out.data().data(), out.data().size(), data);
}

// With nested set, inner functions follow depth-first, each after a blank line.
std::string ListFunction(const Proto* f, bool nested) {
    std::string out;
    ListOne(out, f);
    if (nested) {
        for (const Proto* p : f->p) {
            out += "\n";
            out += ListFunction(p, true);
        }
    }
    return out;
}

}  // namespace nbl
