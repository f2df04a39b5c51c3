// The parser: statements and expressions of the language, in one pass.
#include "nblib/lua/parser.h"

#include <cmath>

#include "nblib/lua/compile.h"

namespace nbl {

namespace {

// Compiles source text into a Proto in one recursive-descent pass. Each statement and expression
// method reads tokens from the Lexer and emits instructions at once, through code-generation
// helpers, into the FuncState held in fs_. Expressions move between methods as ExpDesc values
// whose kind (VLOCAL, VK, VCALL, VINDEXED and so on) tells the helpers how to put them into
// registers. Jump lists kept in ExpDesc and BlockCnt are patched once their targets are known.
// Each nested function body pushes its own FuncState, so fs_ chains outward through prev, and
// binary operators are climbed using a separate left and right priority.
struct Priority {
    uint8_t left;
    uint8_t right;
};

// Indexed by BinOpr.
const Priority kPriority[] = {
    {6, 6},  {6, 6},  {7, 7}, {7, 7},                  // + - * /
    {8, 8},  {8, 8},  {8, 8}, {8, 8},                  // & | << >>
    {10, 9},                                           // ^ (right associative)
    {5, 4},                                            // .. (right associative)
    {3, 3},  {3, 3},  {3, 3}, {3, 3}, {3, 3}, {3, 3},  // ~= == < <= > >=
    {2, 2},  {1, 1},                                   // and or
};
// Unary operators sit between the arithmetic and the power levels: in `-x^y` the `^` has left
// priority 10 > 8 and binds first, while in `-x*y` the `*` has left 7, which is not > 8, so the
// minus applies to x alone.
constexpr int kUnaryPriority = 8;

// Any token that is not a unary operator gives OPR_NOUNOPR, which makes SubExpr parse a simple
// expression instead.
UnOpr GetUnOpr(int tok) {
    switch (tok) {
        case TK_NOT: return OPR_NOT;
        case '-': return OPR_MINUS;
        default: return OPR_NOUNOPR;
    }
}

// OPR_NOBINOPR for every other token is what ends SubExpr's operator loop.
BinOpr GetBinOpr(int tok) {
    switch (tok) {
        case '+': return OPR_ADD;
        case '-': return OPR_SUB;
        case '*': return OPR_MUL;
        case '/': return OPR_DIV;
        case '&': return OPR_BAND;
        case '|': return OPR_BOR;
        case TK_SHL: return OPR_SHL;
        case TK_SHR: return OPR_SHR;
        case '^': return OPR_POW;
        case TK_CONCAT: return OPR_CONCAT;
        case TK_NE: return OPR_NE;
        case TK_EQ: return OPR_EQ;
        case '<': return OPR_LT;
        case TK_LE: return OPR_LE;
        case '>': return OPR_GT;
        case TK_GE: return OPR_GE;
        case TK_AND: return OPR_AND;
        case TK_OR: return OPR_OR;
        default: return OPR_NOBINOPR;
    }
}

// Tokens that can close a block: Chunk stops before them, and RetStat reads one as `return` with
// no values.
bool BlockFollow(int tok) {
    switch (tok) {
        case TK_ELSE:
        case TK_ELSEIF:
        case TK_END:
        case TK_UNTIL:
        case TK_EOS: return true;
        default: return false;
    }
}

// One target of an assignment, chained to the ones before it.
struct LHSAssign {
    // Null for the first target; CheckConflict walks this chain back over the targets parsed
    // earlier.
    LHSAssign* prev;
    ExpDesc v;
};

// Array and hash fields seen by a table constructor.
struct ConsControl {
    ExpDesc v;      // last list item read
    ExpDesc* t;     // the table
    int nh = 0;     // keyed fields
    int na = 0;     // list items
    int tostore = 0;  // list items waiting for a SETLIST
};

// One Parser compiles one chunk; fs_ always points at the innermost function being built, and
// nestLevel_ counts live Level guards.
class Parser {
public:
    Parser(lua_State* L, Lexer& ls, String* source) : L_(L), ls_(ls), source_(source) {}

    // The main function's FuncState lives on this frame, so CloseFunc must run before returning;
    // Next loads the first token, and anything left after the chunk (such as a stray `end`) is a
    // syntax error.
    Proto* Run() {
        FuncState fs;
        OpenFunc(&fs);
        Next();
        Chunk();
        if (Tok() != TK_EOS) ls_.SyntaxErr("`<eof>' expected");
        CloseFunc();
        return fs.f;
    }

private:
    // ---- tokens ----
    int Tok() const { return ls_.current().type; }
    void Next() { ls_.Next(); }
    bool TestNext(int c) {
        if (Tok() != c) return false;
        Next();
        return true;
    }
    // Never returns: SyntaxErr does not come back to the caller.
    [[noreturn]] void ErrorExpected(int tok) { ls_.SyntaxErr("`" + Lexer::TokenText(tok) + "' expected"); }
    void Check(int c) {
        if (!TestNext(c)) ErrorExpected(c);
    }
    void CheckMatch(int what, int who, int where) {
        if (TestNext(what)) return;
        if (where == ls_.line()) ErrorExpected(what);
        ls_.SyntaxErr("`" + Lexer::TokenText(what) + "' expected (to close `" + Lexer::TokenText(who) +
                      "' at line " + std::to_string(where) + ")");
    }
    // The check is strictly greater, so a count equal to the limit is still accepted.
    void CheckLimit(int v, int limit, const char* what) {
        if (v > limit) ls_.SyntaxErr(std::string("too many ") + what + " (limit=" + std::to_string(limit) + ")");
    }
    // Requires a name token, makes a String of its text and consumes it.
    String* StrCheckName() {
        if (Tok() != TK_NAME) ls_.SyntaxErr("<name> expected");
        String* s = NewString(L_, ls_.current().text.data(), ls_.current().text.size());
        Next();
        return s;
    }
    void CheckName(ExpDesc* e) { CodeString(e, StrCheckName()); }
    // The string goes into the constant table; e becomes VK with info holding the constant's
    // index.
    void CodeString(ExpDesc* e, String* s) { InitExp(e, VK, StringK(fs_, s)); }
    String* CurrentString() {
        const Token& t = ls_.current();
        return NewString(L_, t.text.data(), t.text.size());
    }
    // Wide-string tokens carry their text in wtext, read here as 16-bit units.
    String* CurrentWString() {
        const Token& t = ls_.current();
        return NewWString(L_, reinterpret_cast<const uint16_t*>(t.wtext.data()), t.wtext.size());
    }

    // Nesting of syntax levels, bounded so deep input cannot exhaust the stack.
    struct Level {
        // Increments before testing, and the destructor undoes it, so each Chunk, SubExpr and
        // Assignment call adds one level only while it runs.
        explicit Level(Parser* p) : p_(p) {
            if (++p_->nestLevel_ > MAXPARSERLEVEL) p_->ls_.SyntaxErr("too many syntax levels");
        }
        ~Level() { p_->nestLevel_--; }
        Parser* p_;
    };

    // ---- locals and upvalues ----
    LocVar& GetLocVar(FuncState* fs, int i) { return fs->f->locvars[fs->actvar[i]]; }

    // Declares a local without activating it: slot n counts up from nactvar, so `local a, b` fills
    // actvar[nactvar] and actvar[nactvar+1], and AdjustLocalVars makes them visible later.
    void NewLocalVar(String* name, int n) {
        FuncState* fs = fs_;
        CheckLimit(fs->nactvar + n + 1, MAXVARS, "local variables");
        fs->f->locvars.push_back(LocVar{name, 0, 0});
        // actvar only grows; entries past nactvar left over from closed scopes are simply
        // overwritten.
        if (static_cast<int>(fs->actvar.size()) < fs->nactvar + n + 1) fs->actvar.resize(fs->nactvar + n + 1);
        fs->actvar[fs->nactvar + n] = static_cast<int>(fs->f->locvars.size()) - 1;
    }
    void NewLocalVarStr(const char* name, int n) { NewLocalVar(NewString(L_, name), n); }

    // Activates the last nvars declared locals; for nvars = 2 and nactvar becoming 5, the loop
    // stamps startpc on slots 3 and 4.
    void AdjustLocalVars(int nvars) {
        FuncState* fs = fs_;
        fs->nactvar += nvars;
        for (; nvars; nvars--) GetLocVar(fs, fs->nactvar - nvars).startpc = fs->pc;
    }

    // Deactivates locals down to tolevel, closing each one's debug range at the current pc.
    void RemoveVars(int tolevel) {
        FuncState* fs = fs_;
        while (fs->nactvar > tolevel) GetLocVar(fs, --fs->nactvar).endpc = fs->pc;
    }

    void CreateLocal(const char* name) {
        NewLocalVarStr(name, 0);
        AdjustLocalVars(1);
    }

    // An outer variable already captured, matched by kind and info, reuses its slot, so two uses
    // of the same outer local share one upvalue; the name goes into the Proto and the description
    // into fs->upvalues for PushClosure.
    int IndexUpvalue(FuncState* fs, String* name, const ExpDesc* v) {
        Proto* f = fs->f;
        for (int i = 0; i < f->nups; i++) {
            if (fs->upvalues[i].k == v->k && fs->upvalues[i].info == v->info) return i;
        }
        CheckLimit(f->nups + 1, MAXUPVALUES, "upvalues");
        f->upvalues.push_back(name);
        fs->upvalues.push_back(*v);
        return f->nups++;
    }

    // Scans from the innermost active local outward so a shadowing local wins; names are compared
    // as String pointers, and the result is the active-local index or -1.
    static int SearchVar(FuncState* fs, String* n) {
        for (int i = fs->nactvar - 1; i >= 0; i--) {
            if (fs->f->locvars[fs->actvar[i]].varname == n) return i;
        }
        return -1;
    }

    // Finds the innermost block that was entered with at most `level' locals, i.e. the block
    // declaring that local, and flags it so LeaveBlock emits OP_CLOSE.
    static void MarkUpval(FuncState* fs, int level) {
        BlockCnt* bl = fs->bl;
        while (bl && bl->nactvar > level) bl = bl->previous;
        if (bl) bl->upval = true;
    }

    // Resolves a name through the chain of enclosing functions; base is true only at the function
    // where the name is used. A null fs ends the chain as a global, and only the base level gives
    // the global its name constant. A local of an outer function becomes an upvalue of each
    // function in between: if f declares x, h is inside f and g inside h, then h captures f's
    // local (VLOCAL) and g captures h's upvalue (VUPVAL).
    void SingleVarAux(FuncState* fs, String* n, ExpDesc* var, bool base) {
        if (fs == nullptr) {
            InitExp(var, VGLOBAL, NO_REG);
            return;
        }
        int v = SearchVar(fs, n);
        if (v >= 0) {
            InitExp(var, VLOCAL, v);
            if (!base) MarkUpval(fs, v);
            return;
        }
        SingleVarAux(fs->prev, n, var, false);
        if (var->k == VGLOBAL) {
            if (base) var->info = StringK(fs, n);
        } else {
            var->info = IndexUpvalue(fs, n, var);
            var->k = VUPVAL;
        }
    }

    void SingleVar(ExpDesc* var, bool base) { SingleVarAux(fs_, StrCheckName(), var, base); }

    // Fits the values of an expression list to nvars targets; all but the last expression are
    // already in registers. For `local a, b, c = f()` extra is 2, plus 1 for the call, so the call
    // returns 3 values and 2 more registers are reserved. For `local a, b, c = 1` the 1 is pushed
    // and two registers get nil.
    void AdjustAssign(int nvars, int nexps, ExpDesc* e) {
        FuncState* fs = fs_;
        int extra = nvars - nexps;
        if (e->k == VCALL) {
            extra++;  // the call itself
            // More expressions than targets: the trailing call then returns no values.
            if (extra <= 0) extra = 0;
            SetCallReturns(fs, e, extra);
            if (extra > 1) ReserveRegs(fs, extra - 1);
        } else {
            if (e->k != VVOID) Exp2NextReg(fs, e);
            if (extra > 0) {
                int reg = fs->freereg;
                ReserveRegs(fs, extra);
                CodeNil(fs, reg, extra);
            }
        }
    }

    // ---- functions and blocks ----
    void OpenFunc(FuncState* fs) {
        fs->f = NewProto(L_);
        fs->prev = fs_;
        fs->ls = &ls_;
        fs->L = L_;
        fs_ = fs;
        fs->f->source = source_;
        fs->f->maxstacksize = 2;  // registers 0 and 1 are always valid
    }

    // Ends every local's range, appends a return with no values, trims the Proto's vectors and
    // makes the enclosing function current again.
    void CloseFunc() {
        FuncState* fs = fs_;
        RemoveVars(0);
        CodeABC(fs, OP_RETURN, 0, 1, 0);  // final return
        Proto* f = fs->f;
        f->code.shrink_to_fit();
        f->lineinfo.shrink_to_fit();
        f->k.shrink_to_fit();
        f->p.shrink_to_fit();
        f->locvars.shrink_to_fit();
        f->upvalues.shrink_to_fit();
        fs_ = fs->prev;
    }

    // Remembers nactvar at entry so LeaveBlock can drop exactly this block's locals; isloop makes
    // the block a target for break and continue.
    void EnterBlock(BlockCnt* bl, bool isloop) {
        bl->breaklist = NO_JUMP;
        bl->continuelist = NO_JUMP;
        bl->isloop = isloop;
        bl->nactvar = fs_->nactvar;
        bl->upval = false;
        bl->previous = fs_->bl;
        fs_->bl = bl;
    }

    // Unlinks the block first, then ends its locals; OP_CLOSE is emitted only if one of them was
    // captured, and pending breaks land on the instruction after the block.
    void LeaveBlock() {
        FuncState* fs = fs_;
        BlockCnt* bl = fs->bl;
        fs->bl = bl->previous;
        RemoveVars(bl->nactvar);
        if (bl->upval) CodeABC(fs, OP_CLOSE, bl->nactvar, 0, 0);
        fs->freereg = fs->nactvar;
        PatchToHere(fs, bl->breaklist);
    }

    // Adds the nested Proto and emits OP_CLOSURE, followed by one instruction per upvalue telling
    // where to take it: OP_MOVE for a local of this function, OP_GETUPVAL for one of its upvalues.
    // The result is VRELOCABLE, so its target register is chosen later.
    void PushClosure(FuncState* func, ExpDesc* v) {
        FuncState* fs = fs_;
        Proto* f = fs->f;
        if (static_cast<int>(f->p.size()) >= MAXARG_Bx) ls_.SyntaxErr("constant table overflow");
        f->p.push_back(func->f);
        InitExp(v, VRELOCABLE, CodeABx(fs, OP_CLOSURE, 0, static_cast<int>(f->p.size()) - 1));
        for (int i = 0; i < func->f->nups; i++) {
            OpCode o = func->upvalues[i].k == VLOCAL ? OP_MOVE : OP_GETUPVAL;
            CodeABC(fs, o, 0, func->upvalues[i].info, 0);
        }
    }

    // A statement that returns true (return, break, continue) ends the list, with one optional
    // `;`; the caller then requires a block-closing token. Resetting freereg after each statement
    // drops its temporaries.
    void Chunk() {
        Level level(this);
        bool islast = false;
        while (!islast && !BlockFollow(Tok())) {
            islast = Statement();
            TestNext(';');
            fs_->freereg = fs_->nactvar;  // free registers
        }
    }

    void Block() {
        BlockCnt bl;
        EnterBlock(&bl, false);
        Chunk();
        LeaveBlock();
    }

    // The loop stops once `...` is read, so nothing may follow it. numparams is set before the
    // vararg local `arg' is created, so `arg' is not counted among the parameters, yet ReserveRegs
    // covers it too.
    void ParList() {
        int nparams = 0;
        bool dots = false;
        if (Tok() != ')') {
            do {
                switch (Tok()) {
                    case TK_DOTS:
                        dots = true;
                        Next();
                        break;
                    case TK_NAME: NewLocalVar(StrCheckName(), nparams++); break;
                    default: ls_.SyntaxErr("<name> or `...' expected");
                }
            } while (!dots && TestNext(','));
        }
        FuncState* fs = fs_;
        AdjustLocalVars(nparams);
        CheckLimit(fs->nactvar, MAXPARAMS, "parameters");
        fs->f->numparams = static_cast<uint8_t>(fs->nactvar);
        fs->f->is_vararg = dots ? 1 : 0;
        if (dots) CreateLocal("arg");
        ReserveRegs(fs, fs->nactvar);
    }

    // `self' is created before the parameters so it takes register 0 and counts as a parameter;
    // line is the `function' line, used for lineDefined and the missing-`end' message. The closure
    // is emitted only after CloseFunc has made the enclosing function current.
    void Body(ExpDesc* e, bool needself, int line) {
        FuncState nfs;
        OpenFunc(&nfs);
        nfs.f->lineDefined = line;
        Check('(');
        if (needself) CreateLocal("self");
        ParList();
        Check(')');
        Chunk();
        CheckMatch(TK_END, TK_FUNCTION, line);
        CloseFunc();
        PushClosure(&nfs, e);
    }

    // ---- expressions ----
    int ExpList1(ExpDesc* v) {
        int n = 1;
        Expr(v);
        while (TestNext(',')) {
            Exp2NextReg(fs_, v);
            Expr(v);
            n++;
        }
        return n;
    }

    // The called value is already in register f->info. Parentheses opening a new line are
    // rejected, since `a` followed by `(b)` on the next line could be a call or two statements.
    // With the callee in register 5 and two arguments in 6 and 7, freereg is 8 and nparams is 2,
    // so B is 3; an open call as the last argument gives LUA_MULTRET. C = 2 asks for one result.
    void FuncArgs(ExpDesc* f) {
        FuncState* fs = fs_;
        ExpDesc args;
        int line = ls_.line();
        switch (Tok()) {
            case '(':
                if (line != ls_.lastLine()) ls_.SyntaxErr("ambiguous syntax (function call x new statement)");
                Next();
                if (Tok() == ')') {
                    args.k = VVOID;
                } else {
                    ExpList1(&args);
                    SetCallReturns(fs, &args, LUA_MULTRET);
                }
                CheckMatch(')', '(', line);
                break;
            case '{': Constructor(&args); break;
            case TK_STRING:
                CodeString(&args, CurrentString());
                Next();
                break;
            default: ls_.SyntaxErr("function arguments expected");
        }
        int base = f->info;  // base register of the call
        int nparams;
        if (args.k == VCALL) {
            nparams = LUA_MULTRET;
        } else {
            if (args.k != VVOID) Exp2NextReg(fs, &args);
            nparams = fs->freereg - (base + 1);
        }
        InitExp(f, VCALL, CodeABC(fs, OP_CALL, base, nparams + 1, 2));
        FixLine(fs, line);
        fs->freereg = base + 1;  // the call leaves one result (unless changed)
    }

    // Puts the object in a register, skips `.` or `:` and turns the name into a constant key,
    // giving a VINDEXED expression.
    void Field(ExpDesc* v) {
        ExpDesc key;
        Exp2AnyReg(fs_, v);
        Next();  // the dot or colon
        CheckName(&key);
        Indexed(fs_, v, &key);
    }

    // Parses the bracketed key and resolves it to a value before the `]` is checked.
    void Index(ExpDesc* v) {
        Next();  // the '['
        Expr(v);
        Exp2Val(fs_, v);
        Check(']');
    }

    // Discharging a parenthesized expression turns a variable into a value, so `(a) = 1` fails
    // Assignment's kind check.
    void PrefixExp(ExpDesc* v) {
        switch (Tok()) {
            case '(': {
                int line = ls_.line();
                Next();
                Expr(v);
                CheckMatch(')', '(', line);
                DischargeVars(fs_, v);
                return;
            }
            case TK_NAME: SingleVar(v, true); return;
            default: ls_.SyntaxErr("unexpected symbol");
        }
    }

    // Applies suffixes until none follows: `a.b[c]:m(x)` is a, then field b, then index c, then
    // Self loads the method and the object, and FuncArgs emits the call.
    void PrimaryExp(ExpDesc* v) {
        FuncState* fs = fs_;
        PrefixExp(v);
        for (;;) {
            switch (Tok()) {
                case '.': Field(v); break;
                case '[': {
                    ExpDesc key;
                    Exp2AnyReg(fs, v);
                    Index(&key);
                    Indexed(fs, v, &key);
                    break;
                }
                case ':': {
                    ExpDesc key;
                    Next();
                    CheckName(&key);
                    Self(fs, v, &key);
                    FuncArgs(v);
                    break;
                }
                case '(':
                case TK_STRING:
                case '{':
                    // The callee must sit at the top of the stack so its arguments follow it in
                    // the next registers.
                    Exp2NextReg(fs, v);
                    FuncArgs(v);
                    break;
                default: return;
            }
        }
    }

    // A table-size hint after `&': a number literal, truncated.
    int SizeHint() {
        int line = ls_.line();
        Next();  // the '&'
        if (Tok() != TK_NUMBER) ls_.SyntaxErr("size expected following & (line " + std::to_string(line) + ")");
        double n = ls_.current().num;
        Next();
        if (!(n > 0)) return 0;
        // A table cannot be made that large; refused now rather than after
        // reserving more memory than the program has.
        if (n > MAXTABLEHINT) ls_.SyntaxErr("table overflow");
        return static_cast<int>(n);
    }

    // Called before each new field: it pushes the previous list item, and once LFIELDS_PER_FLUSH
    // items are pending emits OP_SETLIST with index na - 1 and frees the registers back to just
    // above the table.
    void CloseListField(ConsControl* cc) {
        FuncState* fs = fs_;
        if (cc->v.k == VVOID) return;
        Exp2NextReg(fs, &cc->v);
        cc->v.k = VVOID;
        if (cc->tostore == LFIELDS_PER_FLUSH) {
            CodeABx(fs, OP_SETLIST, cc->t->info, cc->na - 1);
            cc->tostore = 0;
            fs->freereg = cc->t->info + 1;
        }
    }

    // Stores the items still pending; an open call in last place keeps all its results through
    // OP_SETLISTO.
    void LastListField(ConsControl* cc) {
        FuncState* fs = fs_;
        if (cc->tostore == 0) return;
        if (cc->v.k == VCALL) {
            SetCallReturns(fs, &cc->v, LUA_MULTRET);
            CodeABx(fs, OP_SETLISTO, cc->t->info, cc->na - 1);
        } else {
            if (cc->v.k != VVOID) Exp2NextReg(fs, &cc->v);
            CodeABx(fs, OP_SETLIST, cc->t->info, cc->na - 1);
        }
        fs->freereg = cc->t->info + 1;
    }

    // Key and value are RK operands (a register or a constant); restoring freereg means keyed
    // fields hold no registers afterwards.
    void RecField(ConsControl* cc) {
        FuncState* fs = fs_;
        int reg = fs->freereg;
        ExpDesc key, val;
        CheckLimit(cc->nh, INT32_MAX - 1, "items in a constructor");
        cc->nh++;
        if (Tok() == TK_NAME)
            CheckName(&key);
        else
            Index(&key);
        Check('=');
        int rkkey = Exp2RK(fs, &key);
        Expr(&val);
        CodeABC(fs, OP_SETTABLE, cc->t->info, rkkey, Exp2RK(fs, &val));
        fs->freereg = reg;
    }

    // The item stays pending in cc->v until the next CloseListField or LastListField stores it.
    void ListField(ConsControl* cc) {
        Expr(&cc->v);
        CheckLimit(cc->na, MAXARG_Bx, "items in a constructor");
        cc->na++;
        cc->tostore++;
    }

    // OP_NEWTABLE is emitted with zero sizes and patched once all fields are counted. An optional
    // `{&h &a ...}` prefix gives the hash hint, then the array hint. B is IntToFb of the larger of
    // list items and array hint; C is Log2Floor of the larger of keyed fields and hash hint plus
    // 1, so 5 keyed fields give Log2Floor(5) = 2 and C = 3.
    void Constructor(ExpDesc* t) {
        FuncState* fs = fs_;
        int line = ls_.line();
        int pc = CodeABC(fs, OP_NEWTABLE, 0, 0, 0);
        ConsControl cc;
        cc.t = t;
        InitExp(t, VRELOCABLE, pc);
        InitExp(&cc.v, VVOID, 0);
        Exp2NextReg(fs, t);  // fix it at the stack top
        Check('{');
        int hashHint = 0, arrayHint = 0;
        if (Tok() == '&') {
            hashHint = SizeHint();
            if (Tok() == '&') arrayHint = SizeHint();
        }
        do {
            TestNext(';');
            if (Tok() == '}') break;
            CloseListField(&cc);
            switch (Tok()) {
                case TK_NAME:
                    // A name followed by `=` starts a keyed field; any other name starts an
                    // expression list item, which needs one token of lookahead.
                    ls_.Lookahead();
                    if (ls_.ahead().type != '=')
                        ListField(&cc);
                    else
                        RecField(&cc);
                    break;
                case '[': RecField(&cc); break;
                default: ListField(&cc); break;
            }
        } while (TestNext(',') || TestNext(';'));
        CheckMatch('}', '{', line);
        LastListField(&cc);
        Instruction& i = fs->f->code[pc];
        SetArgB(i, IntToFb(static_cast<unsigned>(std::max(cc.na, arrayHint))));
        SetArgC(i, Log2Floor(static_cast<unsigned>(std::max(cc.nh, hashHint))) + 1);
    }

    // Literals become constants or the VNIL, VTRUE and VFALSE kinds; other tokens go on to
    // PrimaryExp.
    void SimpleExp(ExpDesc* v) {
        switch (Tok()) {
            case TK_NUMBER:
                InitExp(v, VK, NumberK(fs_, ls_.current().num));
                Next();
                break;
            case TK_STRING:
                CodeString(v, CurrentString());
                Next();
                break;
            case TK_WSTRING:
                CodeString(v, CurrentWString());
                Next();
                break;
            case TK_NIL:
                InitExp(v, VNIL, 0);
                Next();
                break;
            case TK_TRUE:
                InitExp(v, VTRUE, 0);
                Next();
                break;
            case TK_FALSE:
                InitExp(v, VFALSE, 0);
                Next();
                break;
            case '{': Constructor(v); break;
            case TK_FUNCTION:
                Next();
                Body(v, false, ls_.line());
                break;
            default: PrimaryExp(v); break;
        }
    }

    // subexpr -> (simpleexp | unop subexpr) { binop subexpr }, where each
    // binop binds tighter than `limit'.
    BinOpr SubExpr(ExpDesc* v, int limit) {
        // Precedence climbing: for `1+2*3` at limit -1, `+` (left 6) is taken and its right side
        // is parsed at limit 6, where `*` (left 7) binds inside. For `1-2-3`, the second `-` has
        // left 6, not > 6, so it returns to the outer loop: left associative. For `2^3^4` the
        // right priority 9 lets the next `^` (left 10) bind inside: right associative. The first
        // operator not taken is returned.
        Level level(this);
        UnOpr uop = GetUnOpr(Tok());
        if (uop != OPR_NOUNOPR) {
            Next();
            SubExpr(v, kUnaryPriority);
            Prefix(fs_, uop, v);
        } else {
            SimpleExp(v);
        }
        BinOpr op = GetBinOpr(Tok());
        while (op != OPR_NOBINOPR && kPriority[op].left > limit) {
            ExpDesc v2;
            Next();
            Infix(fs_, op, v);
            BinOpr nextop = SubExpr(&v2, kPriority[op].right);
            Posfix(fs_, op, v, &v2);
            op = nextop;
        }
        return op;
    }

    // A limit of -1 is below every left priority, so any binary operator is accepted.
    void Expr(ExpDesc* v) { SubExpr(v, -1); }

    // ---- statements ----
    void Cond(ExpDesc* v) {
        // Compiles the condition to fall through when true; its true jumps land on the next
        // instruction, and its false list stays in v->f for the caller.
        Expr(v);
        if (v->k == VNIL) v->k = VFALSE;  // all falses are equal here
        GoIfTrue(fs_, v);
        PatchToHere(fs_, v->t);
    }

    // The condition is compiled once, cut out of the code and emitted again after the body,
    // giving: jump to condition, body, condition, jump back to the body while true. Its jumps are
    // shifted by (fs->pc - expinit), the distance the copy moves, and MAXEXPWHILE bounds the size
    // of the copy.
    void WhileStat(int line) {
        FuncState* fs = fs_;
        ExpDesc v;
        BlockCnt bl;
        Next();  // `while'
        int whileinit = Jump(fs);  // to the condition, placed after the body
        int expinit = GetLabel(fs);
        Expr(&v);
        // A number or string constant is always true, so it is treated like `true'.
        if (v.k == VK) v.k = VTRUE;  // all trues are equal here
        int lineexp = ls_.line();
        GoIfFalse(fs, &v);
        // Jumps still pending to "here" join the false list before the cut, so they do not end up
        // at the body's start.
        Concat(fs, &v.f, fs->jpc);
        fs->jpc = NO_JUMP;
        int sizeexp = fs->pc - expinit;
        if (sizeexp > MAXEXPWHILE) ls_.SyntaxErr("`while' condition too complex");
        std::vector<Instruction> codeexp(fs->f->code.begin() + expinit, fs->f->code.end());
        fs->f->code.resize(expinit);
        fs->f->lineinfo.resize(expinit);
        fs->pc = expinit;
        EnterBlock(&bl, true);
        Check(TK_DO);
        int blockinit = GetLabel(fs);
        Block();
        PatchToHere(fs, whileinit);
        // `continue' lands on the copied condition, so the loop test runs again.
        PatchToHere(fs, bl.continuelist);  // `continue' tests the condition again
        bl.continuelist = NO_JUMP;
        if (v.t != NO_JUMP) v.t += fs->pc - expinit;
        if (v.f != NO_JUMP) v.f += fs->pc - expinit;
        for (Instruction i : codeexp) CodeRaw(fs, i, lineexp);
        CheckMatch(TK_END, TK_WHILE, line);
        LeaveBlock();
        PatchList(fs, v.t, blockinit);  // true conditions go back into the loop
        PatchToHere(fs, v.f);           // false ones leave it
    }

    // The condition is parsed before LeaveBlock, so the `until' expression sees the body's locals;
    // a false result jumps back to repeatinit.
    void RepeatStat(int line) {
        FuncState* fs = fs_;
        ExpDesc v;
        BlockCnt bl;
        int repeatinit = GetLabel(fs);
        EnterBlock(&bl, true);
        Next();  // `repeat'
        Block();
        CheckMatch(TK_UNTIL, TK_REPEAT, line);
        PatchToHere(fs, bl.continuelist);  // `continue' evaluates the `until' condition
        bl.continuelist = NO_JUMP;
        Cond(&v);
        PatchList(fs, v.f, repeatinit);
        LeaveBlock();
    }

    // Pushes one expression to the next register and returns that register.
    int Exp1() {
        ExpDesc e;
        Expr(&e);
        Exp2NextReg(fs_, &e);
        return e.info;
    }

    // prep is the body's first instruction and prep - 1 is the jump emitted just before it
    // (ForNum's Jump or OP_TFORPREP); patching it here makes the loop start at the loop
    // instruction. A generic loop's C is the user variable count minus one, e.g. `for k, v` has
    // nvars 4 and C = 1, and it needs an extra jump back to prep.
    void ForBody(int base, int line, int nvars, bool isnum) {
        FuncState* fs = fs_;
        BlockCnt bl;
        AdjustLocalVars(nvars);
        Check(TK_DO);
        EnterBlock(&bl, true);
        int prep = GetLabel(fs);
        Block();
        PatchToHere(fs, prep - 1);
        int endfor = isnum ? CodeAsBx(fs, OP_FORLOOP, base, NO_JUMP) : CodeABC(fs, OP_TFORLOOP, base, 0, nvars - 3);
        FixLine(fs, line);  // the loop instruction belongs to the `for' line
        PatchList(fs, bl.continuelist, endfor);  // `continue' steps the loop
        bl.continuelist = NO_JUMP;
        PatchList(fs, isnum ? endfor : Jump(fs), prep);
        LeaveBlock();
    }

    // The variable, limit and step take registers base to base + 2; a missing step is the constant
    // 1. OP_SUB lowers the initial value by the step, so the first OP_FORLOOP, which adds the
    // step, yields the initial value: `for i = 1, 3` starts the register at 0.
    void ForNum(String* varname, int line) {
        FuncState* fs = fs_;
        int base = fs->freereg;
        NewLocalVar(varname, 0);
        NewLocalVarStr("(for limit)", 1);
        NewLocalVarStr("(for step)", 2);
        Check('=');
        Exp1();  // initial value
        Check(',');
        Exp1();  // limit
        if (TestNext(',')) {
            Exp1();  // step
        } else {
            CodeABx(fs, OP_LOADK, fs->freereg, NumberK(fs, 1));
            ReserveRegs(fs, 1);
        }
        CodeABC(fs, OP_SUB, fs->freereg - 3, fs->freereg - 3, fs->freereg - 1);
        // This jump is the prep - 1 instruction that ForBody patches to the loop test.
        Jump(fs);
        ForBody(base, line, 3, true);
    }

    // The generator, the state and the user names take consecutive registers from base, and the
    // `in' list is fitted to all nvars of them; CheckStack leaves 3 slots for calling the
    // generator.
    void ForList(String* indexname) {
        FuncState* fs = fs_;
        ExpDesc e;
        int nvars = 0;
        int base = fs->freereg;
        NewLocalVarStr("(for generator)", nvars++);
        NewLocalVarStr("(for state)", nvars++);
        NewLocalVar(indexname, nvars++);
        while (TestNext(',')) NewLocalVar(StrCheckName(), nvars++);
        Check(TK_IN);
        int line = ls_.line();
        AdjustAssign(nvars, ExpList1(&e), &e);
        CheckStack(fs, 3);  // room to call the generator
        CodeAsBx(fs, OP_TFORPREP, base, NO_JUMP);
        ForBody(base, line, nvars, false);
    }

    // This non-loop block holds the control variables; the loop block inside ForBody is the one
    // break and continue look for.
    void ForStat(int line) {
        BlockCnt bl;
        EnterBlock(&bl, false);  // scope of the loop variables
        Next();                  // `for'
        String* varname = StrCheckName();
        switch (Tok()) {
            case '=': ForNum(varname, line); break;
            case ',':
            case TK_IN: ForList(varname); break;
            default: ls_.SyntaxErr("`=' or `in' expected");
        }
        CheckMatch(TK_END, TK_FOR, line);
        LeaveBlock();
    }

    // Parses `if` or `elseif`, its condition and the `then` block; false exits stay in v->f.
    void TestThenBlock(ExpDesc* v) {
        Next();  // `if' or `elseif'
        Cond(v);
        Check(TK_THEN);
        Block();
    }

    // Each branch's false exits are patched to the next `elseif` or `else`, and the jump at each
    // branch end joins escapelist; with no `else`, the last false list joins it too, so all reach
    // the end.
    void IfStat(int line) {
        FuncState* fs = fs_;
        ExpDesc v;
        int escapelist = NO_JUMP;
        TestThenBlock(&v);
        while (Tok() == TK_ELSEIF) {
            Concat(fs, &escapelist, Jump(fs));
            PatchToHere(fs, v.f);
            TestThenBlock(&v);
        }
        if (Tok() == TK_ELSE) {
            Concat(fs, &escapelist, Jump(fs));
            PatchToHere(fs, v.f);
            Next();  // after the patch, for the line information
            Block();
        } else {
            Concat(fs, &escapelist, v.f);
        }
        PatchToHere(fs, escapelist);
        CheckMatch(TK_END, TK_IF, line);
    }

    // The local is active before its body is parsed, so the function can call itself, reached as
    // an upvalue.
    void LocalFunc() {
        FuncState* fs = fs_;
        ExpDesc v, b;
        NewLocalVar(StrCheckName(), 0);
        InitExp(&v, VLOCAL, fs->freereg);
        ReserveRegs(fs, 1);
        AdjustLocalVars(1);
        Body(&b, false, ls_.line());
        StoreVar(fs, &v, &b);
        // debug information sees the variable only from here on
        GetLocVar(fs, fs->nactvar - 1).startpc = fs->pc;
    }

    // Locals are activated only after the expressions, so in `local x = x` the right side reads
    // the outer x.
    void LocalStat() {
        int nvars = 0;
        int nexps;
        ExpDesc e;
        do {
            NewLocalVar(StrCheckName(), nvars++);
        } while (TestNext(','));
        if (TestNext('=')) {
            nexps = ExpList1(&e);
        } else {
            e.k = VVOID;
            nexps = 0;
        }
        AdjustAssign(nvars, nexps, &e);
        AdjustLocalVars(nvars);
    }

    // `function a.b.c:m()` yields a chain of fields; only the final `:` part sets needself.
    bool FuncName(ExpDesc* v) {
        bool needself = false;
        SingleVar(v, true);
        while (Tok() == '.') Field(v);
        if (Tok() == ':') {
            needself = true;
            Field(v);
        }
        return needself;
    }

    // Stores the closure into the named variable or field; FixLine attributes the store to the
    // `function` line.
    void FuncStat(int line) {
        ExpDesc v, b;
        Next();  // `function'
        bool needself = FuncName(&v);
        Body(&b, needself, line);
        StoreVar(fs_, &v, &b);
        FixLine(fs_, line);  // the definition happens on the first line
    }

    // A local assigned in a multiple assignment after a table or key that
    // uses it: the earlier targets read a copy made before the assignment.
    void CheckConflict(LHSAssign* lh, const ExpDesc* v) {
        // Targets are stored last to first, so in `a.x, a = 1, 2` the local a is assigned before
        // a.x. Any earlier target using a's register as table (info) or key (aux) is redirected to
        // register extra, where a copy of a is made first.
        FuncState* fs = fs_;
        int extra = fs->freereg;
        bool conflict = false;
        for (; lh; lh = lh->prev) {
            if (lh->v.k == VINDEXED) {
                if (lh->v.info == v->info) {
                    conflict = true;
                    lh->v.info = extra;
                }
                if (lh->v.aux == v->info) {
                    conflict = true;
                    lh->v.aux = extra;
                }
            }
        }
        if (conflict) {
            CodeABC(fs, OP_MOVE, fs->freereg, v->info, 0);
            ReserveRegs(fs, 1);
        }
    }

    // Recurses once per target; the deepest call reads the value list. Only local, upvalue, global
    // and indexed kinds may be assigned, so a call or constant target fails. When counts match,
    // the last target takes its value straight from e; otherwise values are adjusted into
    // registers and each level, on the way back, stores from the top register.
    void Assignment(LHSAssign* lh, int nvars) {
        Level level(this);
        ExpDesc e;
        if (!(VLOCAL <= lh->v.k && lh->v.k <= VINDEXED)) ls_.SyntaxErr("syntax error");
        if (TestNext(',')) {
            LHSAssign nv;
            nv.prev = lh;
            PrimaryExp(&nv.v);
            if (nv.v.k == VLOCAL) CheckConflict(lh, &nv.v);
            Assignment(&nv, nvars + 1);
        } else {
            Check('=');
            int nexps = ExpList1(&e);
            if (nexps != nvars) {
                AdjustAssign(nvars, nexps, &e);
                // Surplus values are still evaluated, then dropped: `a = 1, 2` pushes two values
                // and frees one register.
                if (nexps > nvars) fs_->freereg -= nexps - nvars;  // drop the extra values
            } else {
                SetCallReturns(fs_, &e, 1);
                StoreVar(fs_, &lh->v, &e);
                return;
            }
        }
        InitExp(&e, VNONRELOC, fs_->freereg - 1);  // the value for this target
        StoreVar(fs_, &lh->v, &e);
    }

    // A statement is either a call, whose results are discarded, or the start of an assignment.
    void ExprStat() {
        LHSAssign v;
        PrimaryExp(&v.v);
        if (v.v.k == VCALL) {
            SetCallReturns(fs_, &v.v, 0);  // a call statement keeps no result
        } else {
            v.prev = nullptr;
            Assignment(&v, 1);
        }
    }

    // A sole call returns through OP_TAILCALL; several values must lie in consecutive registers
    // starting at nactvar, where ExpList1 placed them, while a single value may be returned from
    // any register. B is nret + 1.
    void RetStat() {
        FuncState* fs = fs_;
        ExpDesc e;
        int first, nret;
        Next();  // `return'
        if (BlockFollow(Tok()) || Tok() == ';') {
            first = nret = 0;
        } else {
            nret = ExpList1(&e);
            if (e.k == VCALL) {
                SetCallReturns(fs, &e, LUA_MULTRET);
                if (nret == 1) SetOpCode(GetCode(fs, &e), OP_TAILCALL);
                first = fs->nactvar;
                nret = LUA_MULTRET;
            } else if (nret == 1) {
                first = Exp2AnyReg(fs, &e);
            } else {
                Exp2NextReg(fs, &e);
                first = fs->nactvar;
            }
        }
        CodeABC(fs, OP_RETURN, first, nret + 1, 0);
    }

    // `break [N]' and `continue [N]': leave (or continue) the N-th loop out.
    void LoopJump(bool isbreak) {
        // `break 2` inside two nested loops leaves the outer one; blocks that are not loops are
        // crossed but not counted. A fraction or a number outside 1 to MAXLOOPNUMBER is rejected.
        FuncState* fs = fs_;
        Next();  // the keyword
        int n = 1;
        if (Tok() == TK_NUMBER) {
            double v = ls_.current().num;
            if (v != std::floor(v)) ls_.SyntaxErr("loop block number must be integer");
            if (v < 1 || v > MAXLOOPNUMBER) ls_.SyntaxErr("loop block number out of range");
            n = static_cast<int>(v);
            Next();
        }
        bool upval = false;
        BlockCnt* bl = fs->bl;
        for (; bl; bl = bl->previous) {
            if (bl->isloop && --n == 0) break;
            // Captured locals in any block crossed before the target loop require one OP_CLOSE
            // down to that loop's nactvar.
            upval |= bl->upval;
        }
        if (!bl) ls_.SyntaxErr(isbreak ? "no loop to break" : "no loop to continue");
        if (upval) CodeABC(fs, OP_CLOSE, bl->nactvar, 0, 0);
        Concat(fs, isbreak ? &bl->breaklist : &bl->continuelist, Jump(fs));
    }

    // Returns true for statements that must end their block.
    bool Statement() {
        // Returns true for return, break and continue, which must be the last statement of their
        // block.
        int line = ls_.line();
        switch (Tok()) {
            case TK_IF: IfStat(line); return false;
            case TK_WHILE: WhileStat(line); return false;
            case TK_DO:
                Next();
                Block();
                CheckMatch(TK_END, TK_DO, line);
                return false;
            case TK_FOR: ForStat(line); return false;
            case TK_REPEAT: RepeatStat(line); return false;
            case TK_FUNCTION: FuncStat(line); return false;
            case TK_LOCAL:
                Next();
                if (TestNext(TK_FUNCTION))
                    LocalFunc();
                else
                    LocalStat();
                return false;
            case TK_RETURN: RetStat(); return true;
            case TK_BREAK: LoopJump(true); return true;
            case TK_CONTINUE: LoopJump(false); return true;
            default: ExprStat(); return false;
        }
    }

    lua_State* L_;
    Lexer& ls_;
    String* source_;
    // Null outside Run; SingleVarAux treats null as the end of the function chain.
    FuncState* fs_ = nullptr;
    int nestLevel_ = 0;
};

}  // namespace

// Parses a whole chunk with the given lexer; source is recorded in every Proto the parse creates.
Proto* ParseChunk(lua_State* L, Lexer& lexer, String* source) {
    Parser p(L, lexer, source);
    return p.Run();
}

// The chunk name is formatted into an 80-byte id that the lexer uses, while the full name becomes
// the source String; lexing and parsing run inside GuardChunk.
Proto* CompileSource(lua_State* L, ChunkInput& in, const char* chunkname) {
    char id[80];
    ChunkId(id, chunkname, sizeof id);
    return GuardChunk(L, [&] {
        Lexer lexer(in, id);
        return ParseChunk(L, lexer, NewString(L, chunkname));
    });
}

}  // namespace nbl
