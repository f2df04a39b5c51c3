// Reading precompiled chunks, and the verifier every loaded chunk passes
// before it may run.
#include <cstring>
#include <string>
#include <vector>

#include "nblib/lua/compile.h"
#include "nblib/lua/object.h"
#include "nblib/lua/opcodes.h"

namespace nbl {

namespace {

// Nested functions deeper than this are refused (the compiler never makes
// them), so loading cannot exhaust the stack.
constexpr int kMaxNesting = 200;

// Reads one chunk from a ChunkInput: Header first, then the main function and, recursively, every
// nested function. Each error goes through Fail as a thrown ChunkError, so a read either returns a
// verified Proto or throws.
class ChunkReader {
public:
    ChunkReader(lua_State* L, ChunkInput& in, const char* name) : L_(L), in_(in), name_(name) {}

    // Header has to run first: it sets big_, which every later multi-byte read uses. The main
    // function has no parent source and starts at depth 0.
    Proto* Load() {
        Header();
        return Function(nullptr, 0);
    }

private:
    [[noreturn]] void Fail(const std::string& what) { throw ChunkError{what}; }
    [[noreturn]] void Eof() { Fail("unexpected end of file in " + name_); }

    // A short read counts as end of input, never as a partial value.
    void Block(uint8_t* out, size_t n) {
        if (in_.Read(out, n) != n) Eof();
    }
    int Byte() {
        int c = in_.Get();
        if (c == EOZ) Eof();
        return c;
    }
    // Puts the bytes together as an unsigned value, at most 8 bytes. Little-endian puts byte i at
    // bit 8*i; big-endian reverses that. Example with size 4 and bytes 01 02 03 04: little gives
    // 0x04030201, big gives 0x01020304.
    uint64_t Unsigned(int size) {
        uint8_t b[8];
        Block(b, size);
        uint64_t v = 0;
        for (int i = 0; i < size; i++) v |= uint64_t(b[i]) << (8 * (big_ ? size - 1 - i : i));
        return v;
    }
    uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
    // The 32 bits are taken as signed, so 0xFFFFFFFF reads as -1, which Count then refuses.
    int Int() { return static_cast<int32_t>(U32()); }
    // A count of entries: never negative. Entries are read one by one, so a
    // count larger than the data runs into the end of the input.
    int Count() {
        int n = Int();
        if (n < 0) Fail("bad code in " + name_);
        return n;
    }
    // The 8 bytes, in the chunk's byte order, are copied bit for bit into the double through
    // memcpy.
    double Number() {
        uint64_t u = Unsigned(8);
        double d;
        std::memcpy(&d, &u, sizeof d);
        return d;
    }
    // The size includes a terminating zero byte, and size 0 means no string (null). The data comes
    // in 4096-byte pieces, so memory grows only as bytes actually arrive and a false large size
    // ends in Eof. Example: size 6 for "hello" and its zero gives a string of length 5.
    String* Str() {
        uint32_t size = U32();
        if (size == 0) return nullptr;
        std::string s;
        uint8_t buf[4096];
        for (uint32_t left = size; left > 0;) {
            uint32_t take = left < sizeof buf ? left : sizeof buf;
            Block(buf, take);
            s.append(reinterpret_cast<char*>(buf), take);
            left -= take;
        }
        return NewString(L_, s.data(), s.size() - 1);  // without the terminating zero
    }
    // Same layout in 16-bit units, each read in the chunk's byte order. The count includes a
    // terminating zero unit, and 0 means null.
    String* WStr() {
        uint32_t count = U32();
        if (count == 0) return nullptr;
        std::vector<uint16_t> units;
        for (uint32_t i = 0; i < count; i++) units.push_back(static_cast<uint16_t>(Unsigned(2)));
        return NewWString(L_, units.data(), units.size() - 1);
    }

    void Header() {
        static const char kSignature[] = "\033Lua";
        for (int i = 0; i < 4; i++) {
            // Get is used directly, so input ending inside the signature is reported as a bad
            // signature, not as end of file.
            if (in_.Get() != static_cast<unsigned char>(kSignature[i])) Fail("bad signature in " + name_);
        }
        // The high nibble is the major version and the low nibble the minor, so 0x50 prints as 5.0
        // and 0x51 as 5.1, which is too new.
        int version = Byte();
        auto v = [](int x) { return std::to_string(x / 16) + "." + std::to_string(x % 16); };
        if (version > 0x50) Fail(name_ + " too new: read version " + v(version) + "; expected at most 5.0");
        if (version < 0x50) Fail(name_ + " too old: read version " + v(version) + "; expected at least 5.0");
        // 0 selects big-endian and 1 little-endian. Any other value is refused.
        int order = Byte();
        if (order != 0 && order != 1) Fail("bad byte order in " + name_);
        big_ = order == 0;
        TestSize(4, "int");
        TestSize(4, "size_t");
        TestSize(4, "Instruction");
        TestSize(SIZE_OP, "OP");
        TestSize(SIZE_A, "A");
        TestSize(SIZE_B, "B");
        TestSize(SIZE_C, "C");
        TestSize(8, "number");
        // The test number has to come back exactly. This catches a chunk written with another
        // double layout or the wrong byte-order flag.
        double x = Number();
        if (!(x == 31415926.5358979)) Fail("unknown number format in " + name_);
    }

    // Each size byte must equal what this build expects, and the message gives both values.
    void TestSize(int expected, const char* what) {
        int r = Byte();
        if (r != expected) {
            Fail("virtual machine mismatch in " + name_ + ": size of " + what + " is " + std::to_string(expected) +
                 " but read " + std::to_string(r));
        }
    }

    // Fields are read in a fixed order that has to match the writer: source, line, four byte
    // fields, line info, locals, upvalue names, constants, nested functions, then code. Every
    // Proto passes VerifyProto before it is returned, so a parent only ever holds verified
    // children. The depth limit bounds the recursion.
    Proto* Function(String* parentSource, int depth) {
        if (depth > kMaxNesting) Fail("bad code in " + name_);
        Proto* f = NewProto(L_);
        // A null source is inherited from the parent. Only the main function can end up with none,
        // and that is refused.
        f->source = Str();
        if (f->source == nullptr) f->source = parentSource;
        if (f->source == nullptr) Fail("bad code in " + name_);
        f->lineDefined = Int();
        f->nups = static_cast<uint8_t>(Byte());
        f->numparams = static_cast<uint8_t>(Byte());
        f->is_vararg = static_cast<uint8_t>(Byte());
        f->maxstacksize = static_cast<uint8_t>(Byte());
        for (int n = Count(); n > 0; n--) f->lineinfo.push_back(Int());
        for (int n = Count(); n > 0; n--) {
            LocVar v;
            v.varname = Str();
            v.startpc = Int();
            v.endpc = Int();
            f->locvars.push_back(v);
        }
        for (int n = Count(); n > 0; n--) f->upvalues.push_back(Str());
        for (int n = Count(); n > 0; n--) {
            Value v;
            // Narrow and wide string constants share a path. A null (size 0) string constant is
            // refused, because instructions use these constants as strings.
            int t = Byte();
            switch (t) {
                case TNIL: SetNil(&v); break;
                case TNUMBER: SetNumber(&v, Number()); break;
                case TSTRING:
                case TWSTRING: {
                    String* s = t == TSTRING ? Str() : WStr();
                    if (s == nullptr) Fail("bad constant in " + name_);
                    SetString(&v, s);
                    break;
                }
                default: Fail("bad constant type (" + std::to_string(t) + ") in " + name_);
            }
            f->k.push_back(v);
        }
        // Nested functions are read before this function's code, with its source and one more
        // level of depth.
        for (int n = Count(); n > 0; n--) f->p.push_back(Function(f->source, depth + 1));
        for (int n = Count(); n > 0; n--) f->code.push_back(U32());
        // The verifier's reason is dropped; the caller only sees "bad code".
        std::string why = VerifyProto(f);
        if (!why.empty()) Fail("bad code in " + name_);
        return f;
    }

    lua_State* L_;
    // Held by reference: the input has to outlive the reader.
    ChunkInput& in_;
    std::string name_;
    // Stays false until Header reads the byte-order flag.
    bool big_ = false;
};

// Whether an instruction reads the stack top left by the one before it.
bool ReadsTop(Instruction i) {
    OpCode o = GetOpCode(i);
    return ((o == OP_CALL || o == OP_TAILCALL || o == OP_RETURN) && GetArgB(i) == 0) || o == OP_SETLISTO;
}

}  // namespace

// Checks one Proto's fields, then each instruction's operands against maxstack registers, nk
// constants and np nested functions. It returns an empty string when everything passes, or a short
// reason otherwise. Jump targets are collected during the pass and checked at the end, because a
// forward jump names an instruction whose noLanding mark has not been set yet.
std::string VerifyProto(const Proto* f) {
    const int n = static_cast<int>(f->code.size());
    const int maxstack = f->maxstacksize;
    const int nk = static_cast<int>(f->k.size());
    const int np = static_cast<int>(f->p.size());
    // Empty code is refused, which also keeps the code[n - 1] read below in range.
    if (n == 0) return "no code";
    if (maxstack > MAXSTACK) return "too many registers";
    // is_vararg must be 0 or 1, and the parameters plus the vararg slot must fit in the registers.
    // Example: numparams 3 with is_vararg 1 needs maxstacksize at least 4.
    if (f->is_vararg > 1 || f->numparams + f->is_vararg > maxstack) return "bad parameters";
    // Line info and upvalue names may be absent. When present, there must be one entry per
    // instruction or per upvalue.
    if (!f->lineinfo.empty() && static_cast<int>(f->lineinfo.size()) != n) return "bad line information";
    if (!f->upvalues.empty() && static_cast<int>(f->upvalues.size()) != f->nups) return "bad upvalue names";
    for (const String* s : f->upvalues)
        if (s == nullptr) return "bad upvalue names";
    for (const LocVar& v : f->locvars) {
        if (v.varname == nullptr || v.startpc < 0 || v.startpc > v.endpc || v.endpc > n) return "bad local variables";
    }
    for (const Value& v : f->k) {
        if (v.tt != TNIL && v.tt != TNUMBER && v.tt != TSTRING && v.tt != TWSTRING) return "bad constant";
    }
    // Only a RETURN can end the code, so straight-line execution never steps past the last
    // instruction.
    if (GetOpCode(f->code[n - 1]) != OP_RETURN) return "code does not end in a return";

    // Instructions a jump may not land on: upvalue descriptions after a
    // CLOSURE and instructions that read the top left by an open call.
    std::vector<bool> noLanding(n, false);
    std::vector<int> targets;
    // reg accepts registers 0 to maxstack-1. rk treats an operand at or above MAXSTACK as constant
    // x - MAXSTACK. jumpAt checks that an in-range instruction is a JMP.
    auto reg = [&](int r) { return r >= 0 && r < maxstack; };
    auto rk = [&](int x) { return IsConstantRK(x) ? x - MAXSTACK < nk : reg(x); };
    auto jumpAt = [&](int pc) { return pc < n && GetOpCode(f->code[pc]) == OP_JMP; };

    for (int pc = 0; pc < n; pc++) {
        Instruction i = f->code[pc];
        OpCode o = GetOpCode(i);
        // A bad opcode is refused before it can index kOpNames or Execute's dispatch tables.
        if (o >= NUM_OPCODES) return "bad opcode";
        int a = GetArgA(i), b = GetArgB(i), c = GetArgC(i), bx = GetArgBx(i), sbx = GetArgsBx(i);
        bool ok = true;
        switch (o) {
            case OP_MOVE:
            case OP_UNM:
            case OP_NOT: ok = reg(a) && reg(b); break;
            case OP_LOADK: ok = reg(a) && bx < nk; break;
            case OP_LOADBOOL:
                // With C set, LOADBOOL skips the next instruction, so pc + 2 has to exist and
                // becomes a jump target.
                ok = reg(a) && (c == 0 || pc + 2 < n);
                if (c) targets.push_back(pc + 2);
                break;
            case OP_LOADNIL: ok = reg(a) && reg(b) && a <= b; break;
            case OP_GETUPVAL:
            case OP_SETUPVAL: ok = reg(a) && b < f->nups; break;
            case OP_GETGLOBAL:
            // Global names must be narrow string constants, because Execute reads them with
            // StrValue and TableGetStr.
            case OP_SETGLOBAL: ok = reg(a) && bx < nk && f->k[bx].tt == TSTRING; break;
            case OP_GETTABLE: ok = reg(a) && reg(b) && rk(c); break;
            case OP_SETTABLE: ok = reg(a) && rk(b) && rk(c); break;
            case OP_NEWTABLE:
                // B is a floating-byte array size decoded by FbToInt, and C is a log2 hash size.
                // Both are kept within the table size limits.
                ok = reg(a) && (b >> 3) <= MAXTABLEHINTLOG && FbToInt(b) <= 2 * MAXTABLEHINT &&
                     c <= MAXTABLEHINTLOG + 1;
                break;
            // SELF writes both a and a + 1; checking a + 1 covers a, since a is never negative.
            case OP_SELF: ok = reg(a + 1) && reg(b) && rk(c); break;
            case OP_ADD:
            case OP_SUB:
            case OP_MUL:
            case OP_DIV:
            case OP_BAND:
            case OP_BOR:
            case OP_SHL:
            case OP_SHR:
            case OP_POW: ok = reg(a) && rk(b) && rk(c); break;
            // b < c means at least two operands are joined.
            case OP_CONCAT: ok = reg(a) && reg(b) && reg(c) && b < c; break;
            // The offset counts from the next instruction, because Execute has already advanced
            // pc. Example: a JMP at 5 with sbx -3 lands on 3.
            case OP_JMP: targets.push_back(pc + 1 + sbx); break;
            case OP_EQ:
            case OP_LT:
            case OP_LE:
                // A comparison is always followed by the JMP whose offset Execute reads. Its taken
                // branch lands after that JMP, at pc + 2.
                ok = rk(b) && rk(c) && jumpAt(pc + 1);
                targets.push_back(pc + 2);
                break;
            case OP_TEST:
                ok = reg(a) && reg(b) && jumpAt(pc + 1);
                targets.push_back(pc + 2);
                break;
            case OP_CALL:
            case OP_TAILCALL:
                // B - 1 arguments go in a + 1 up to a + b - 1, and B 0 means up to top. C - 1
                // results land in a up to a + c - 2, and C 0 leaves them open.
                ok = reg(a) && (b == 0 || reg(a + b - 1));
                if (o == OP_CALL) ok = ok && (c <= 1 || reg(a + c - 2));
                if (o == OP_TAILCALL || c == 0) {
                    // the next instruction takes every result, up to the top
                    ok = ok && pc + 1 < n && ReadsTop(f->code[pc + 1]);
                    if (ok) {
                        Instruction next = f->code[pc + 1];
                        // The first register the next instruction reads must not be above the
                        // call's results. RETURN reads from its A, the others from A + 1. A
                        // TAILCALL may only be followed by RETURN.
                        int first = GetArgA(next) + (GetOpCode(next) == OP_RETURN ? 0 : 1);
                        ok = first <= a && (o == OP_CALL || GetOpCode(next) == OP_RETURN);
                        // Nothing may jump to this instruction, because arriving by jump would
                        // leave top stale.
                        noLanding[pc + 1] = true;
                    }
                }
                break;
            // RETURN gives B - 1 values from a. B 1 means none, and B 0 means up to top. Example:
            // a 2 with b 3 returns registers 2 and 3.
            case OP_RETURN: ok = b == 1 || (b == 0 && reg(a)) || reg(a + b - 2); break;
            case OP_FORLOOP:
                // FORLOOP uses a (index), a + 1 (limit) and a + 2 (step).
                ok = reg(a + 2);
                targets.push_back(pc + 1 + sbx);
                break;
            case OP_TFORLOOP:
                // The iterator copy and its results reach up to a + c + 5, and a JMP has to
                // follow.
                ok = reg(a + c + 5) && jumpAt(pc + 1);
                targets.push_back(pc + 2);
                break;
            case OP_TFORPREP:
                ok = reg(a + 1);
                targets.push_back(pc + 1 + sbx);
                break;
            // The items sit in a + 1 onward, bx % LFIELDS_PER_FLUSH + 1 of them, so the highest is
            // the register checked.
            case OP_SETLIST: ok = reg(a + bx % LFIELDS_PER_FLUSH + 1); break;
            case OP_SETLISTO: ok = reg(a); break;
            // A may equal maxstack, which closes nothing.
            case OP_CLOSE: ok = a <= maxstack; break;
            case OP_CLOSURE: {
                // Each upvalue of the child is described by one following instruction: a MOVE
                // names a register of this frame, a GETUPVAL an upvalue of this function.
                ok = reg(a) && bx < np && f->p[bx] != nullptr;
                if (!ok) break;
                int nup = f->p[bx]->nups;
                if (pc + nup >= n) return "bad upvalue descriptions";
                for (int j = 1; j <= nup; j++) {
                    Instruction u = f->code[pc + j];
                    OpCode uo = GetOpCode(u);
                    if (!((uo == OP_MOVE && reg(GetArgB(u))) || (uo == OP_GETUPVAL && GetArgB(u) < f->nups)))
                        return "bad upvalue descriptions";
                    noLanding[pc + j] = true;
                }
                // The descriptions are skipped here and marked noLanding, so they are never
                // checked as ordinary instructions or reached by a jump.
                pc += nup;
                break;
            }
        }
        // Positions in messages count from 1.
        if (!ok) return std::string("bad operands of ") + kOpNames[o] + " at " + std::to_string(pc + 1);
    }
    // An instruction reading the top must follow an open call directly.
    for (int pc = 0; pc < n; pc++) {
        if (ReadsTop(f->code[pc]) && !noLanding[pc]) return "open results without a call at " + std::to_string(pc + 1);
    }
    // Targets are checked only after the pass, when every noLanding mark is set.
    for (int t : targets) {
        if (t < 0 || t >= n) return "jump outside the code";
        if (noLanding[t]) return "jump into an instruction's operands";
    }
    return std::string();
}

// A leading '@' or '=' is dropped from the name used in messages. A name starting with the escape
// byte is shown as "binary string". The reader runs inside GuardChunk.
Proto* UndumpChunk(lua_State* L, ChunkInput& in, const char* chunkname) {
    const char* name = chunkname;
    if (*name == '@' || *name == '=')
        name++;
    else if (*name == '\033')
        name = "binary string";
    return GuardChunk(L, [&] {
        ChunkReader reader(L, in, name);
        return reader.Load();
    });
}

}  // namespace nbl
