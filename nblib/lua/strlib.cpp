// The string library, with the pattern matcher and string.format.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lualib.h"

int nbl_str_pack(lua_State* L);    // pack.cpp
int nbl_str_unpack(lua_State* L);  // pack.cpp
int nbl_str_lualex(lua_State* L);  // pack.cpp

namespace {

typedef unsigned char uchar;

// The longest string the library builds: lengths must fit the interface's
// int counts and a chunk's 32-bit sizes.
const size_t kMaxStringLength = 0x7FFFFFF0u;

// A position from the end when negative: -1 is the last character.
long PosRelat(long pos, size_t len) {
    if (pos >= 0) return pos;
    if ((size_t)(-pos) > len) return 0;
    return (long)len + pos + 1;
}

int Len(lua_State* L) {
    size_t l;
    luaL_checklstring(L, 1, &l);
    lua_pushnumber(L, (lua_Number)l);
    return 1;
}

int Sub(lua_State* L) {
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    long start = PosRelat(luaL_checklong(L, 2), l);
    long end = PosRelat(luaL_optlong(L, 3, -1), l);
    if (start < 1) start = 1;
    if (end > (long)l) end = (long)l;
    if (start <= end)
        lua_pushlstring(L, s + start - 1, (size_t)(end - start + 1));
    else
        lua_pushliteral(L, "");
    return 1;
}

int MapCase(lua_State* L, int (*f)(int)) {
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    std::string out(s, l);
    for (char& c : out) c = (char)f(uchar(c));
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int Lower(lua_State* L) { return MapCase(L, tolower); }
int Upper(lua_State* L) { return MapCase(L, toupper); }

int Rep(lua_State* L) {
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    lua_Number count = luaL_checknumber(L, 2);
    if (l == 0 || !(count >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    // Refused before any work when the result could not be a string.
    if (count * (lua_Number)l > (lua_Number)kMaxStringLength) return luaL_error(L, "resulting string too large");
    size_t n = (size_t)count;
    std::string out;
    out.reserve(l * n);
    while (n-- > 0) out.append(s, l);
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int Byte(lua_State* L) {
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    long pos = PosRelat(luaL_optlong(L, 2, 1), l);
    if (pos <= 0 || (size_t)pos > l) return 0;
    lua_pushnumber(L, uchar(s[pos - 1]));
    return 1;
}

int Char(lua_State* L) {
    int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; i++) {
        int c = luaL_checkint(L, i);
        luaL_argcheck(L, uchar(c) == c, i, "invalid value");
        luaL_putchar(&b, uchar(c));
    }
    luaL_pushresult(&b);
    return 1;
}

int DumpWriter(lua_State*, const void* p, size_t size, void* ud) {
    ((std::string*)ud)->append((const char*)p, size);
    return 0;
}

int Dump(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    std::string out;
    if (lua_iscfunction(L, 1)) luaL_error(L, "unable to dump given function");
    lua_dump(L, DumpWriter, &out);
    if (out.empty()) luaL_error(L, "unable to dump given function");
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// ---------------------------------------------------------------- patterns

const int kMaxCaptures = 32;
const int kCapUnfinished = -1;
const int kCapPosition = -2;
const char kEsc = '%';
const char kSpecials[] = "^$*+?.([%-";
// Nesting of the matcher's own calls (one per optional item, capture or
// backtracking point on the current path); beyond it the pattern is refused
// instead of exhausting the C stack. A level takes a few hundred bytes of
// stack at most, so the deepest match stays within a couple of megabytes.
const int kMaxMatchDepth = 5000;
// Work allowed for one library call, so that a runaway backtracking pattern
// ends with an error rather than running for ever. Far above what any
// pattern that ends in a second or two needs: several seconds of matching.
const long long kMatchSteps = 2000000000LL;
// A long match also answers to the host's count hook (its step limit), once
// per this many steps, as if it were that many instructions of a script.
const long long kHookStride = 65536;

struct MatchState {
    const char* src_init;  // start of the subject
    const char* src_end;   // end ('\0') of the subject
    const char* p_end;     // end of the pattern
    lua_State* L;
    int level;  // captures made or open
    int depth;
    long long steps;
    long long nextHook;
    long long nextCheck;  // the smaller of nextHook and the step limit + 1
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

const char* Match(MatchState* ms, const char* s, const char* p);

int CheckCapture(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

int CaptureToClose(MatchState* ms) {
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCapUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

const char* ClassEnd(MatchState* ms, const char* p) {
    switch (*p++) {
        case kEsc:
            if (p >= ms->p_end) luaL_error(ms->L, "malformed pattern (ends with `%%')");
            return p + 1;
        case '[':
            if (p < ms->p_end && *p == '^') p++;
            do {  // look for the closing `]'
                if (p >= ms->p_end) luaL_error(ms->L, "malformed pattern (missing `]')");
                if (*(p++) == kEsc && p < ms->p_end) p++;  // skip escapes such as `%]'
            } while (p >= ms->p_end || *p != ']');
            return p + 1;
        default:
            return p;
    }
}

// The class letters are ASCII and an upper-case one is the complement: told
// apart here without the C library's case calls on every character.
inline bool MatchClass(int c, int cl) {
    int lower = (cl >= 'A' && cl <= 'Z') ? cl - 'A' + 'a' : cl;
    bool res;
    switch (lower) {
        case 'a': res = isalpha(c); break;
        case 'c': res = iscntrl(c); break;
        case 'd': res = isdigit(c); break;
        case 'l': res = islower(c); break;
        case 'p': res = ispunct(c); break;
        case 's': res = isspace(c); break;
        case 'u': res = isupper(c); break;
        case 'w': res = isalnum(c); break;
        case 'x': res = isxdigit(c); break;
        case 'z': res = (c == 0); break;
        default: return cl == c;
    }
    return lower != cl ? !res : res;
}

// p points at the `[', ec at the closing `]'.
bool MatchBracketClass(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == kEsc) {
            p++;
            if (MatchClass(c, uchar(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool SingleMatch(int c, const char* p, const char* ep) {
    switch (*p) {
        case '.': return true;
        case kEsc: return MatchClass(c, uchar(*(p + 1)));
        case '[': return MatchBracketClass(c, p, ep - 1);
        default: return uchar(*p) == c;
    }
}

const char* MatchBalance(MatchState* ms, const char* s, const char* p) {
    if (p + 1 >= ms->p_end) luaL_error(ms->L, "unbalanced pattern");
    if (s >= ms->src_end || *s != *p) return NULL;
    int b = *p;
    int e = *(p + 1);
    int cont = 1;
    while (++s < ms->src_end) {
        if (*s == e) {
            if (--cont == 0) return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return NULL;
}

// Calls the count hook that the host set, if any; the hook may raise an
// error (a step limit), which ends the match. Not again from inside a hook.
void CallCountHook(lua_State* L) {
    static thread_local bool inHook = false;
    lua_Hook hook = lua_gethook(L);
    if (!hook || !(lua_gethookmask(L) & LUA_MASKCOUNT) || inHook) return;
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar)) return;
    ar.event = LUA_HOOKCOUNT;
    struct Reset {
        ~Reset() { inHook = false; }
    } reset;
    inHook = true;
    hook(L, &ar);
}

// The next step count at which CountStep has something to do.
long long NextCheck(const MatchState* ms) { return ms->nextHook < kMatchSteps + 1 ? ms->nextHook : kMatchSteps + 1; }

[[gnu::noinline]] void CheckSteps(MatchState* ms) {
    if (ms->steps > kMatchSteps) luaL_error(ms->L, "pattern too complex");
    if (ms->steps >= ms->nextHook) {
        ms->nextHook = ms->steps + kHookStride;
        CallCountHook(ms->L);
    }
    ms->nextCheck = NextCheck(ms);
}

inline void CountStep(MatchState* ms, long n) {
    ms->steps += n;
    if (ms->steps >= ms->nextCheck) CheckSteps(ms);
}

const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (s + i < ms->src_end && SingleMatch(uchar(*(s + i)), p, ep)) i++;
    CountStep(ms, i);
    while (i >= 0) {  // try with the longest run first
        const char* res = Match(ms, s + i, ep + 1);
        if (res) return res;
        i--;
    }
    return NULL;
}

const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* res = Match(ms, s, ep + 1);
        if (res) return res;
        if (s < ms->src_end && SingleMatch(uchar(*s), p, ep))
            s++;
        else
            return NULL;
    }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, int what) {
    int level = ms->level;
    if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = Match(ms, s, p);
    if (!res) ms->level--;  // undo the capture
    return res;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p) {
    int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = Match(ms, s, p);
    if (!res) ms->capture[l].len = kCapUnfinished;
    return res;
}

const char* MatchCapture(MatchState* ms, const char* s, int l) {
    l = CheckCapture(ms, l);
    ptrdiff_t len = ms->capture[l].len;
    if (len >= 0 && ms->src_end - s >= len && memcmp(ms->capture[l].init, s, (size_t)len) == 0) return s + len;
    return NULL;
}

struct DepthGuard {
    MatchState* ms;
    explicit DepthGuard(MatchState* m) : ms(m) {
        if (++ms->depth > kMaxMatchDepth) luaL_error(ms->L, "pattern too complex");
    }
    ~DepthGuard() { ms->depth--; }
};

const char* DoMatch(MatchState* ms, const char* s, const char* p) {
    for (;;) {
        CountStep(ms, 1);
        if (p >= ms->p_end) return s;  // end of the pattern
        switch (*p) {
            case '(':
                if (p + 1 < ms->p_end && *(p + 1) == ')') return StartCapture(ms, s, p + 2, kCapPosition);
                return StartCapture(ms, s, p + 1, kCapUnfinished);
            case ')':
                return EndCapture(ms, s, p + 1);
            case kEsc:
                if (p + 1 < ms->p_end && *(p + 1) == 'b') {
                    s = MatchBalance(ms, s, p + 2);
                    if (!s) return NULL;
                    p += 4;
                    continue;
                }
                if (p + 1 < ms->p_end && isdigit(uchar(*(p + 1)))) {
                    s = MatchCapture(ms, s, uchar(*(p + 1)));
                    if (!s) return NULL;
                    p += 2;
                    continue;
                }
                break;
            case '$':
                if (p + 1 == ms->p_end) return (s == ms->src_end) ? s : NULL;
                break;
            default:
                break;
        }
        const char* ep = ClassEnd(ms, p);  // what follows the single item
        bool m = s < ms->src_end && SingleMatch(uchar(*s), p, ep);
        char next = ep < ms->p_end ? *ep : '\0';
        switch (next) {
            case '?': {
                const char* res;
                if (m && (res = Match(ms, s + 1, ep + 1)) != NULL) return res;
                p = ep + 1;
                continue;
            }
            case '*':
                return MaxExpand(ms, s, p, ep);
            case '+':
                return m ? MaxExpand(ms, s + 1, p, ep) : NULL;
            case '-':
                return MinExpand(ms, s, p, ep);
            default:
                if (!m) return NULL;
                s++;
                p = ep;
                continue;
        }
    }
}

const char* Match(MatchState* ms, const char* s, const char* p) {
    DepthGuard guard(ms);
    return DoMatch(ms, s, p);
}

void InitMatch(MatchState* ms, lua_State* L, const char* s, size_t ls, const char* p, size_t lp) {
    ms->L = L;
    ms->src_init = s;
    ms->src_end = s + ls;
    ms->p_end = p + lp;
    ms->level = 0;
    ms->depth = 0;
    ms->steps = 0;
    ms->nextHook = kHookStride;
    ms->nextCheck = NextCheck(ms);
}

const char* MemFind(const char* s1, size_t l1, const char* s2, size_t l2) {
    if (l2 == 0) return s1;
    if (l2 > l1) return NULL;
    const char* end = s1 + (l1 - l2);
    for (const char* p = s1; p <= end; p++) {
        p = (const char*)memchr(p, *s2, (size_t)(end - p) + 1);
        if (!p) return NULL;
        if (memcmp(p + 1, s2 + 1, l2 - 1) == 0) return p;
    }
    return NULL;
}

void PushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
    if (i >= ms->level) {
        if (i == 0)  // no captures: the whole match
            lua_pushlstring(ms->L, s, (size_t)(e - s));
        else
            luaL_error(ms->L, "invalid capture index");
        return;
    }
    ptrdiff_t l = ms->capture[i].len;
    if (l == kCapUnfinished) luaL_error(ms->L, "unfinished capture");
    if (l == kCapPosition)
        lua_pushnumber(ms->L, (lua_Number)(ms->capture[i].init - ms->src_init + 1));
    else
        lua_pushlstring(ms->L, ms->capture[i].init, (size_t)l);
}

int PushCaptures(MatchState* ms, const char* s, const char* e) {
    int nlevels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, nlevels, "too many captures");
    for (int i = 0; i < nlevels; i++) PushOneCapture(ms, i, s, e);
    return nlevels;
}

bool HasSpecials(const char* p, size_t l) {
    for (size_t i = 0; i < l; i++)
        if (strchr(kSpecials, p[i]) && p[i] != '\0') return true;
    return false;
}

int Find(lua_State* L) {
    size_t l1, l2;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    // A start before the subject begins at its start; one past its end
    // finds only what matches the empty rest.
    long init = PosRelat(luaL_optlong(L, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if ((size_t)init > l1)
        init = (long)l1;
    if (lua_toboolean(L, 4) || !HasSpecials(p, l2)) {
        const char* s2 = MemFind(s + init, l1 - (size_t)init, p, l2);
        if (s2) {
            lua_pushnumber(L, (lua_Number)(s2 - s + 1));
            lua_pushnumber(L, (lua_Number)(s2 - s + l2));
            return 2;
        }
    } else {
        MatchState ms;
        InitMatch(&ms, L, s, l1, p, l2);
        bool anchor = l2 > 0 && *p == '^';
        if (anchor) p++;
        const char* s1 = s + init;
        do {
            ms.level = 0;
            const char* res = Match(&ms, s1, p);
            if (res) {
                lua_pushnumber(L, (lua_Number)(s1 - s + 1));
                lua_pushnumber(L, (lua_Number)(res - s));
                return PushCaptures(&ms, NULL, NULL) + 2;
            }
        } while (s1++ < ms.src_end && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

int GFindStep(lua_State* L) {
    const char* s = lua_tostring(L, lua_upvalueindex(1));
    size_t ls = lua_strlen(L, lua_upvalueindex(1));
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    size_t lp = lua_strlen(L, lua_upvalueindex(2));
    MatchState ms;
    InitMatch(&ms, L, s, ls, p, lp);
    for (const char* src = s + luaL_numtoint(lua_tonumber(L, lua_upvalueindex(3))); src <= ms.src_end; src++) {
        ms.level = 0;
        const char* e = Match(&ms, src, p);
        if (e) {
            long newstart = e - s;
            if (e == src) newstart++;  // an empty match moves on by one
            lua_pushnumber(L, (lua_Number)newstart);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, src, e);
        }
    }
    return 0;
}

int GFind(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushnumber(L, 0);
    lua_pushcclosure(L, GFindStep, 3);
    return 1;
}

void AddReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = ms->L;
    if (lua_type(L, 3) != LUA_TFUNCTION) {
        const char* news = lua_tostring(L, 3);
        size_t l = lua_strlen(L, 3);
        for (size_t i = 0; i < l; i++) {
            if (news[i] != kEsc || i + 1 == l) {
                luaL_putchar(b, news[i]);
                continue;
            }
            i++;
            if (!isdigit(uchar(news[i]))) {
                luaL_putchar(b, news[i]);
            } else if (news[i] == '0') {
                luaL_addlstring(b, s, (size_t)(e - s));
            } else {
                int c = news[i] - '1';
                if (c < ms->level && ms->capture[c].len >= 0) {
                    // a text capture goes straight into the buffer, not made a string first
                    luaL_addlstring(b, ms->capture[c].init, (size_t)ms->capture[c].len);
                } else {
                    PushOneCapture(ms, c, s, e);
                    luaL_addvalue(b);
                }
            }
        }
    } else {
        lua_pushvalue(L, 3);
        int n = PushCaptures(ms, s, e);
        lua_call(L, n, 1);
        int t = lua_type(L, -1);
        if (t == LUA_TSTRING || t == LUA_TNUMBER)
            luaL_addvalue(b);
        else
            lua_pop(L, 1);  // anything else replaces the match by nothing
    }
}

int GSub(lua_State* L) {
    size_t srcl, lp;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    int t3 = lua_type(L, 3);
    luaL_argcheck(L, t3 == LUA_TSTRING || t3 == LUA_TNUMBER || t3 == LUA_TFUNCTION, 3, "string or function expected");
    int max_s = luaL_optint(L, 4, (lua_Number)srcl + 1);
    lua_settop(L, 3);
    if (t3 == LUA_TNUMBER) lua_tostring(L, 3);
    MatchState ms;
    InitMatch(&ms, L, src, srcl, p, lp);
    bool anchor = lp > 0 && *p == '^';
    if (anchor) p++;
    int n = 0;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (n < max_s) {
        ms.level = 0;
        const char* e = Match(&ms, src, p);
        if (e) {
            n++;
            AddReplacement(&ms, &b, src, e);
        }
        if (e && e > src)
            src = e;
        else if (src < ms.src_end)
            luaL_putchar(&b, *src++);
        else
            break;
        if (anchor) break;
    }
    luaL_addlstring(&b, src, (size_t)(ms.src_end - src));
    luaL_pushresult(&b);
    lua_pushnumber(L, (lua_Number)n);
    return 2;
}

// ---------------------------------------------------------------- format

const char kFlags[] = "-+ #0";
// Room for "%", flags, two width digits, ".", two precision digits, the
// conversion and the terminator.
const size_t kMaxFormat = 20;

void AddQuoted(lua_State* L, luaL_Buffer* b, int arg) {
    size_t l;
    const char* s = luaL_checklstring(L, arg, &l);
    luaL_putchar(b, '"');
    for (size_t i = 0; i < l; i++) {
        switch (s[i]) {
            case '"':
            case '\\':
            case '\n':
                luaL_putchar(b, '\\');
                luaL_putchar(b, s[i]);
                break;
            case '\0':
                luaL_addlstring(b, "\\000", 4);
                break;
            default:
                luaL_putchar(b, s[i]);
                break;
        }
    }
    luaL_putchar(b, '"');
}

// Reads one conversion directive (after its `%') into form, accepting
// only the flags, a width and a precision of at most two digits each, and
// returns the position of the conversion letter.
const char* ScanFormat(lua_State* L, const char* strfrmt, const char* end, char* form, bool* hasprecision) {
    const char* p = strfrmt;
    while (p < end && *p != '\0' && strchr(kFlags, *p)) p++;
    if ((size_t)(p - strfrmt) >= sizeof(kFlags)) luaL_error(L, "invalid format (repeated flags)");
    if (p < end && isdigit(uchar(*p))) p++;  // width
    if (p < end && isdigit(uchar(*p))) p++;  // (two digits at most)
    if (p < end && *p == '.') {
        *hasprecision = true;
        p++;
        if (p < end && isdigit(uchar(*p))) p++;
        if (p < end && isdigit(uchar(*p))) p++;
    }
    if (p < end && isdigit(uchar(*p))) luaL_error(L, "invalid format (width or precision too long)");
    if (p >= end) luaL_error(L, "invalid option to `format'");
    form[0] = '%';
    size_t n = (size_t)(p - strfrmt) + 1;  // with the conversion letter
    memcpy(form + 1, strfrmt, n);
    form[n + 1] = '\0';
    return p;
}

// Formats one item with the C library; form has been checked to hold one
// conversion with the flags, width and precision allowed above.
template <typename T>
void AddFormatted(luaL_Buffer* b, const char* form, T value) {
    char buff[512];
    int n = snprintf(buff, sizeof buff, form, value);
    if (n < 0) return;
    luaL_addlstring(b, buff, (size_t)n < sizeof buff ? (size_t)n : sizeof buff - 1);
}

// A conversion in its plain forms: flags '-' and '0' only, a width, a
// precision (-1 when none). Such integer and string conversions are done
// here with the text snprintf gives; the C library's whole printf machinery
// costs many times more than the digits.
struct PlainForm {
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
};

bool ParsePlainForm(const char* form, PlainForm* f) {
    const char* p = form + 1;  // after the '%'
    for (;; p++) {
        if (*p == '-')
            f->left = true;
        else if (*p == '0')
            f->zero = true;
        else
            break;
    }
    if (*p == '+' || *p == ' ' || *p == '#') return false;
    while (isdigit(uchar(*p))) f->width = f->width * 10 + (*p++ - '0');
    if (*p == '.') {
        f->precision = 0;
        p++;
        while (isdigit(uchar(*p))) f->precision = f->precision * 10 + (*p++ - '0');
    }
    return true;
}

// Adds sign and body padded to the form's width.
void AddPadded(luaL_Buffer* b, const PlainForm& f, bool negative, const char* body, size_t len) {
    size_t used = len + (negative ? 1 : 0);
    size_t pad = (size_t)f.width > used ? (size_t)f.width - used : 0;
    if (!f.left && !f.zero)
        for (size_t i = 0; i < pad; i++) luaL_putchar(b, ' ');
    if (negative) luaL_putchar(b, '-');
    if (!f.left && f.zero)
        for (size_t i = 0; i < pad; i++) luaL_putchar(b, '0');
    luaL_addlstring(b, body, len);
    if (f.left)
        for (size_t i = 0; i < pad; i++) luaL_putchar(b, ' ');
}

// %d %i (signed) and %u %x %X %o of a value; false for a form left to snprintf.
bool AddPlainInteger(luaL_Buffer* b, const char* form, char conversion, long long value) {
    PlainForm f;
    if (!ParsePlainForm(form, &f) || f.precision >= 0) return false;
    unsigned base = conversion == 'x' || conversion == 'X' ? 16 : conversion == 'o' ? 8 : 10;
    const char* digits = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    bool negative = value < 0;
    unsigned long long mag = negative ? 0ull - (unsigned long long)value : (unsigned long long)value;
    char text[24];
    size_t pos = sizeof text;
    do {
        text[--pos] = digits[mag % base];
        mag /= base;
    } while (mag);
    AddPadded(b, f, negative, text + pos, sizeof text - pos);
    return true;
}

// %s of a string (which, as for snprintf, ends at its first zero byte).
bool AddPlainString(luaL_Buffer* b, const char* form, const char* s, size_t l) {
    PlainForm f;
    if (!ParsePlainForm(form, &f) || f.zero) return false;
    if (f.precision >= 0 && (size_t)f.precision < l) l = (size_t)f.precision;
    AddPadded(b, f, false, s, strnlen(s, l));
    return true;
}

unsigned int NumToUnsigned(lua_Number n) {
    if (n != n || n <= -4294967296.0 || n >= 4294967296.0) return 0;
    if (n < 0) return (unsigned int)(long long)n;
    return (unsigned int)n;
}

[[noreturn]] void MissingArgument(lua_State* L, int arg, char conversion) {
    const char* expected = (conversion == 's' || conversion == 'q') ? "string" : "number";
    if (conversion == 0 || !strchr("cdioxXueEfgGqs", conversion)) luaL_error(L, "invalid option to `format'");
    luaL_argerror(L, arg, lua_pushfstring(L, "%s expected, got no value", expected));
    abort();  // not reached: argument errors do not return
}

int Format(lua_State* L) {
    int top = lua_gettop(L);
    int arg = 1;
    size_t sfl;
    const char* strfrmt = luaL_checklstring(L, arg, &sfl);
    const char* strfrmt_end = strfrmt + sfl;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (strfrmt < strfrmt_end) {
        if (*strfrmt != '%') {
            luaL_putchar(&b, *strfrmt++);
            continue;
        }
        if (++strfrmt < strfrmt_end && *strfrmt == '%') {
            luaL_putchar(&b, *strfrmt++);
            continue;
        }
        char form[kMaxFormat];
        bool hasprecision = false;
        if (strfrmt + 1 < strfrmt_end && isdigit(uchar(*strfrmt)) && *(strfrmt + 1) == '$')
            return luaL_error(L, "obsolete option (d$) to `format'");
        arg++;
        strfrmt = ScanFormat(L, strfrmt, strfrmt_end, form, &hasprecision);
        // An argument past the last one given is missing, whatever the
        // buffer has pushed above the arguments meanwhile.
        if (arg > top) MissingArgument(L, arg, *strfrmt);
        char conversion = *strfrmt++;
        switch (conversion) {
            case 'c':
                AddFormatted(&b, form, luaL_checkint(L, arg));
                break;
            case 'd':
            case 'i': {
                int value = luaL_checkint(L, arg);
                if (!AddPlainInteger(&b, form, conversion, value)) AddFormatted(&b, form, value);
                break;
            }
            case 'o':
            case 'u':
            case 'x':
            case 'X': {
                unsigned int value = NumToUnsigned(luaL_checknumber(L, arg));
                if (!AddPlainInteger(&b, form, conversion, value)) AddFormatted(&b, form, value);
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G':
                AddFormatted(&b, form, (double)luaL_checknumber(L, arg));
                break;
            case 'q':
                AddQuoted(L, &b, arg);
                break;
            case 's': {
                size_t l;
                const char* s = luaL_checklstring(L, arg, &l);
                if (!hasprecision && l >= 100) {
                    // too long to format: kept whole
                    lua_pushvalue(L, arg);
                    lua_tostring(L, -1);
                    luaL_addvalue(&b);
                } else if (!AddPlainString(&b, form, s, l)) {
                    AddFormatted(&b, form, s);
                }
                break;
            }
            default:
                return luaL_error(L, "invalid option to `format'");
        }
    }
    luaL_pushresult(&b);
    return 1;
}

const luaL_reg kStrFuncs[] = {
    {"len", Len},
    {"sub", Sub},
    {"lower", Lower},
    {"upper", Upper},
    {"char", Char},
    {"rep", Rep},
    {"byte", Byte},
    {"format", Format},
    {"dump", Dump},
    {"find", Find},
    {"gfind", GFind},
    {"gsub", GSub},
    {"pack", nbl_str_pack},
    {"unpack", nbl_str_unpack},
    {"lualex", nbl_str_lualex},
    {NULL, NULL},
};

}  // namespace

int luaopen_string(lua_State* L) {
    luaL_openlib(L, LUA_STRLIBNAME, kStrFuncs, 0);
    lua_pushvalue(L, -1);
    lua_setdefaultmetatable(L, LUA_TSTRING);  // so that s:upper() works
    return 1;
}
