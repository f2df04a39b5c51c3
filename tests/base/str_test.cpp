/*
 * Tests str, a copy-on-write string whose rep() exposes the shared block with its mCapacity and
 * mRefCount, so tests can check sharing and exact allocation sizes alongside the text. Copies
 * share one block and add a reference; each writer (replace, append, overlay, downcase, erase)
 * takes a private copy first, leaving other holders unchanged. The null string has no block at all
 * yet acts as the empty text for length, c_str, comparison and parsing. The capacity checks pin
 * the growth rules: a 16-byte minimum in many paths, exact sizes for longer text, and doubling in
 * overlay. Search, replace, erase, substr, formatting and UTF-8 conversion are checked against
 * tables of inputs and expected results.
 */
#include "nblib/base/str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// Copies into std::string so failures print both sides as text; this works for the null string
// too, whose c_str gives the static empty text.
std::string S(str const& s) { return std::string(s.c_str()); }
// Maps any compare result to -1, 0 or 1 so the tables need to state only the sign.
int Sign(int v) { return (v > 0) - (v < 0); }
// npos narrowed to unsigned int: find's "not found" result and an out-of-range index in the []
// checks.
constexpr unsigned int kNone = str::npos;

// ---- empty strings, sharing, copy on write ----

TEST(Str, EmptyFormsAgree) {
    str null;
    str fromEmpty("");
    // A null char pointer still gets a block, with the 16-byte minimum, whereas the default
    // constructor leaves rep() null.
    str fromNull(static_cast<char const*>(nullptr));
    EXPECT_EQ(null.rep(), nullptr);
    ASSERT_NE(fromNull.rep(), nullptr);
    EXPECT_EQ(fromNull.rep()->mCapacity, 16u);
    EXPECT_EQ(fromEmpty.rep()->mCapacity, 1u);  // exact copy, no minimum
    for (str const* s : {&null, &fromEmpty, &fromNull}) {
        EXPECT_EQ(s->length(), 0u);
        EXPECT_STREQ(s->c_str(), "");
        EXPECT_EQ(s->to_int(), 0);
        EXPECT_EQ(s->to_float(), 0.0f);
    }
    EXPECT_TRUE(null == fromEmpty);
    EXPECT_TRUE(fromEmpty == fromNull);
    EXPECT_EQ(null.c_str(), str().c_str());  // one static empty text
}

TEST(Str, CopiesShareAndWritersUnshare) {
    str a("hello");
    str b(a);
    str c;
    c = b;
    EXPECT_EQ(a.rep(), b.rep());
    EXPECT_EQ(a.rep(), c.rep());
    // Three handles share one block: copy construction and assignment both just add a reference.
    EXPECT_EQ(a.rep()->mRefCount, 3);

    using Edit = void (*)(str&);
    struct Case { char const* name; Edit edit; char const* after; };
    // Each edit runs on a writer that shares holder's block; afterwards holder must still read
    // "hello" and be the sole owner of its block, which shows the writer copied before writing.
    Case const cases[] = {
        {"replace", [](str& s) { s.replace("l", "L"); }, "heLlo"},
        {"append", [](str& s) { s += "!"; }, "hello!"},
        {"append char", [](str& s) { s += '?'; }, "hello?"},
        {"overlay", [](str& s) { s.overlay(0, "J", 1, false); }, "Jello"},
        {"downcase", [](str& s) { str up("HeLLo"); s = up; str keep(s); s.downcase(); EXPECT_STREQ(keep.c_str(), "HeLLo"); }, "hello"},
        {"erase", [](str& s) { s.erase(0, 1); }, "ello"},
    };
    for (Case const& k : cases) {
        str holder("hello");
        str writer(holder);
        k.edit(writer);
        EXPECT_STREQ(writer.c_str(), k.after) << k.name;
        // The downcase case moves the writer onto a different block before editing, so the sharing
        // it checks is with keep inside the lambda, not with holder.
        if (std::strcmp(k.name, "downcase") != 0) {
            EXPECT_STREQ(holder.c_str(), "hello") << k.name;
            EXPECT_EQ(holder.rep()->mRefCount, 1) << k.name;
        }
    }
}

TEST(Str, AssignmentReleasesAndHandlesSelf) {
    str a("one");
    str b("two");
    b = a;
    EXPECT_EQ(a.rep()->mRefCount, 2);
    // b already shares a's block, so assigning b to itself must leave the count at 2 and the text
    // intact.
    b = b;
    EXPECT_EQ(a.rep()->mRefCount, 2);
    EXPECT_STREQ(b.c_str(), "one");
    b = "three";
    EXPECT_EQ(a.rep()->mRefCount, 1);
    // The literal gets a new block of exactly its length plus one (5 + 1 = 6), and a becomes the
    // sole owner again.
    EXPECT_EQ(b.rep()->mCapacity, 6u);
    // Assigning a pointer into our own text copies before releasing.
    b = b.c_str() + 2;
    EXPECT_STREQ(b.c_str(), "ree");
    // RemoveRef drops b's reference and leaves b as the null string.
    b.RemoveRef();
    EXPECT_EQ(b.rep(), nullptr);
}

TEST(Str, AlwaysUniqueMakesPrivateCopies) {
    // gbStrAlwaysUnique is global; it is switched off again right after the strings are built,
    // before any check, so other tests run with sharing on.
    gbStrAlwaysUnique = true;
    str a("abc");
    str b(a);
    str c;
    c = a;
    str f = str::getFormatted("%s", "abc");
    gbStrAlwaysUnique = false;
    EXPECT_NE(a.rep(), b.rep());
    EXPECT_NE(a.rep(), c.rep());
    EXPECT_EQ(a.rep()->mRefCount, 1);
    // The private copy is sized exactly: 3 letters plus the NUL.
    EXPECT_EQ(b.rep()->mCapacity, 4u);
    EXPECT_STREQ(c.c_str(), "abc");
    EXPECT_STREQ(f.c_str(), "abc");
}

TEST(Str, SizedConstructionAndAccess) {
    str s("abcdef", 3);
    EXPECT_STREQ(s.c_str(), "abc");
    // Three bytes fit under the 16-byte minimum; a 20-byte copy instead gets exactly 21, so the
    // minimum only matters for short text.
    EXPECT_EQ(s.rep()->mCapacity, 16u);
    str big(std::string(40, 'x').c_str(), 20);
    EXPECT_EQ(big.length(), 20u);
    EXPECT_EQ(big.rep()->mCapacity, 21u);

    str abc("abc");
    EXPECT_EQ(abc[0], 'a');
    EXPECT_EQ(abc[2], 'c');
    EXPECT_EQ(abc[3], 0);
    // Any index at or past the length, npos included, reads as NUL, and so does any index into the
    // null string.
    EXPECT_EQ(abc[10], 0);
    EXPECT_EQ(abc[kNone], 0);
    EXPECT_EQ(str()[0], 0);
    // [] returns the raw byte as char, so the expectation casts the lead byte the same way and
    // matches whether char is signed or not.
    EXPECT_EQ(str("\xC3\xA9")[0], static_cast<char>(0xC3));

    // to_int reads the leading number and ignores whatever follows it.
    EXPECT_EQ(str("42xyz").to_int(), 42);
    EXPECT_EQ(str("-7").to_int(), -7);
    EXPECT_FLOAT_EQ(str("2.5").to_float(), 2.5f);
}

TEST(Str, LengthStopsAtEmbeddedNul) {
    str s("ab\0cd", 5);
    // length stops at the first NUL; index 3 still holds 'c' in the block but lies past the
    // length, so [] gives 0.
    EXPECT_EQ(s.length(), 2u);
    EXPECT_EQ(s[3], 0);
    str t("abcdef");
    // Writing a NUL without termination cuts the length to 2 even though "def" stays in the block
    // after it.
    t.overlay(2, "\0", 1, false);
    EXPECT_EQ(t.length(), 2u);
}

// ---- comparison ----

TEST(Str, CompareOrder) {
    struct Case { char const* a; char const* b; int sign; };
    // Comparison is by byte value with no case folding, so "Z" sorts before "a"; bytes count as
    // unsigned, so 0xC3 sorts after 'a'.
    Case const cases[] = {
        {"a", "b", -1},
        {"", "a", -1},
        {"Z", "a", -1},
        {"a", "\xC3\xA9", -1},  // bytes compare unsigned
        {"abc", "abc", 0},
        {"abc", "ab", 1},
        {"b", "a", 1},
    };
    for (Case const& k : cases) {
        str a(k.a), b(k.b);
        EXPECT_EQ(Sign(a.compare(b)), k.sign) << k.a << " vs " << k.b;
        EXPECT_EQ(Sign(b.compare(a)), -k.sign) << k.a << " vs " << k.b;
        EXPECT_EQ(a == b, k.sign == 0);
        EXPECT_EQ(a < b, k.sign < 0);
        EXPECT_EQ(a <= b, k.sign <= 0);
        EXPECT_EQ(a > b, k.sign > 0);
        EXPECT_EQ(a >= b, k.sign >= 0);
    }
    // The null string compares equal to the empty text and below any nonempty text.
    str null;
    EXPECT_EQ(null.compare(str("")), 0);
    EXPECT_LT(null.compare(str("a")), 0);
    EXPECT_GT(str("a").compare(null), 0);
}

TEST(Str, OrdersAMap) {
    std::map<str, int> m;
    m[str("b")] = 2;
    m[str("a")] = 1;
    m[str()] = 0;
    m[str("")] = 5;  // same key as the null string
    // The null and empty keys collide, so the empty-string entry overwrites 0 with 5 and, as the
    // smallest key, comes first.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m.begin()->second, 5);
    EXPECT_EQ(m[str("a")], 1);
}

// ---- search ----

TEST(Str, FindTable) {
    struct Case { char const* text; char const* needle; unsigned int flags; unsigned int start; unsigned int want; };
    // An empty needle matches at the start position while that lies inside the text, and finds
    // nothing at the end or in empty text. Backward search counts start back from the end: the
    // last candidate is length minus needle length minus start, so in "abab" start 0 checks from
    // index 2 (found), start 1 from 1 and start 2 from 0 (both find 0), start 3 has no candidate.
    Case const cases[] = {
        {"abc", "", 0, 0, 0},
        {"abc", "", 0, 2, 2},
        {"abc", "", 0, 3, kNone},
        {"abc", "c", 0, 0, 2},
        {"abc", "bc", 0, 1, 1},
        {"abc", "bc", 0, 2, kNone},
        {"abc", "abcd", 0, 0, kNone},
        {"xAB", "ab", str::kNoCase, 0, 1},
        {"xAB", "ab", 0, 0, kNone},
        {"xAB", "ab", str::kAll, 0, kNone},  // the replace-all bit means nothing here
        {"abab", "ab", 0, 1, 2},
        {"abab", "ab", str::kBackward, 0, 2},
        {"abab", "ab", str::kBackward, 1, 0},
        {"abab", "ab", str::kBackward, 2, 0},
        {"abab", "ab", str::kBackward, 3, kNone},
        {"abab", "ab", str::kBackward, 4, kNone},
        {"abAB", "ab", str::kBackward | str::kNoCase, 0, 2},
        {"abc", "", str::kBackward, 0, 3},
        {"", "", 0, 0, kNone},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", str::kNoCase, 1, 3},
    };
    for (Case const& k : cases)
        EXPECT_EQ(str(k.text).find(str(k.needle), k.flags, k.start), k.want)
            << '"' << k.text << "\" find \"" << k.needle << "\" flags " << k.flags << " start " << k.start;
    // The null receiver finds even the empty needle nowhere, while a null needle acts as empty and
    // matches at the start position.
    EXPECT_EQ(str().find(str(""), 0, 0), kNone);
    EXPECT_EQ(str("abc").find(str(), 0, 1), 1u);
}

TEST(Str, FindCharTable) {
    struct Case { char const* text; char c; unsigned int flags; unsigned int start; unsigned int want; };
    // Backward start counts from the end as for text: in "abcb" start 1 makes index 2 the last
    // candidate, so the scan finds the 'b' at 1; start 3 leaves only index 0, which is 'a'.
    // Searching for NUL never matches.
    Case const cases[] = {
        {"abcb", 'b', str::kBackward, 0, 3},
        {"abcb", 'b', str::kBackward, 1, 1},
        {"abcb", 'b', str::kBackward, 3, kNone},
        {"abcb", 'b', 0, 0, 1},
        {"abcb", 'b', 0, 2, 3},
        {"abcb", 'B', str::kNoCase, 2, 3},
        {"abcb", 'B', 0, 0, kNone},
        {"abcb", 'z', 0, 0, kNone},
        {"abcb", 0, 0, 0, kNone},
        {"abcb", 'a', 0, 4, kNone},
    };
    for (Case const& k : cases)
        EXPECT_EQ(str(k.text).find(k.c, k.flags, k.start), k.want)
            << '"' << k.text << "\" find '" << k.c << "' flags " << k.flags << " start " << k.start;
    EXPECT_EQ(str().find('a', 0, 0), kNone);
}

TEST(Str, FindFirstOf) {
    struct Case { char const* text; char const* set; unsigned int pos; unsigned int want; };
    // Unlike find, no match gives the length rather than npos, and a start past the end gives the
    // length too; for the null string that length is 0.
    Case const cases[] = {
        {"a/b\\c", "/\\", 0, 1},
        {"a/b\\c", "/\\", 2, 3},
        {"abc", "xyz", 0, 3},
        {"abc", "", 0, 3},
        {"abc", "a", 3, 3},
        {"abc", "a", 9, 3},
    };
    for (Case const& k : cases)
        EXPECT_EQ(str(k.text).find_first_of(str(k.set), k.pos), k.want) << k.text << " / " << k.set;
    EXPECT_EQ(str().find_first_of(str("a"), 0), 0u);
}

// ---- building ----

TEST(Str, ConcatenationCapacities) {
    str a("abc");
    // A short sum gets a new, unshared block with the 16-byte minimum; a 22-byte sum gets exactly
    // 23.
    str sum = a + str("de");
    EXPECT_STREQ(sum.c_str(), "abcde");
    EXPECT_EQ(sum.rep()->mCapacity, 16u);
    EXPECT_EQ(sum.rep()->mRefCount, 1);
    str longer = str(std::string(20, 'x').c_str()) + str("yz");
    EXPECT_EQ(longer.rep()->mCapacity, 23u);
    str withChar = a + 'z';
    EXPECT_STREQ(withChar.c_str(), "abcz");
    EXPECT_STREQ((str() + str()).c_str(), "");
    EXPECT_STREQ((str() + 'q').c_str(), "q");
}

TEST(Str, AppendGrowsExactly) {
    str s;
    // The first append onto the null string gets the 16-byte minimum; later appends that overflow
    // grow to exactly the needed size (23 + NUL = 24, then 25), with no spare room.
    s += str("abc");
    EXPECT_EQ(s.rep()->mCapacity, 16u);
    s += str(std::string(20, 'x').c_str());
    EXPECT_EQ(s.length(), 23u);
    EXPECT_EQ(s.rep()->mCapacity, 24u);
    s += 'y';
    EXPECT_EQ(s.rep()->mCapacity, 25u);
    EXPECT_EQ(S(s), "abc" + std::string(20, 'x') + "y");
    // Appending a string to itself.
    str t("ab");
    // Appending a string to itself must read the source before writing to or reallocating the
    // block; the shared case also shows the copy leaves the other holder untouched.
    t += t;
    EXPECT_STREQ(t.c_str(), "abab");
    str u("cd");
    str shared(u);
    u += u;
    EXPECT_STREQ(u.c_str(), "cdcd");
    EXPECT_STREQ(shared.c_str(), "cd");
}

TEST(Str, OverlayGrowsByDoublingAndLeavesTailUnlessTerminated) {
    str s;
    // A negative position means the current end, which is 0 here; the return value is the position
    // just past the written bytes.
    unsigned int at = s.overlay(-1, "abc", 3, false);
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(s.length(), 3u);  // the fresh block is zero-filled
    EXPECT_EQ(s.rep()->mCapacity, 16u);
    // 3 + 13 + NUL = 17 exceeds 16, so the capacity doubles to 32.
    at = s.overlay(static_cast<int>(at), "defghijklmnop", 13, true);
    EXPECT_EQ(at, 16u);
    EXPECT_EQ(s.rep()->mCapacity, 32u);
    EXPECT_STREQ(s.c_str(), "abcdefghijklmnop");

    str t("abcdef");
    EXPECT_EQ(t.rep()->mCapacity, 7u);
    EXPECT_EQ(t.overlay(0, "XY", 2, false), 2u);
    EXPECT_STREQ(t.c_str(), "XYcdef");
    // Terminating after the write drops the old tail "cdef".
    t.overlay(1, "Z", 1, true);
    EXPECT_STREQ(t.c_str(), "XZ");
    t.overlay(~0, "0123456789", 10, true);  // 2 + 10 + 1 = 13 > 7: doubled to 14, at least 16
    EXPECT_STREQ(t.c_str(), "XZ0123456789");
    EXPECT_EQ(t.rep()->mCapacity, 16u);
    str u("abcdefghijklmnopqrst");
    u.overlay(-1, "0123456789", 10, true);  // 31 > 21: doubled to 42
    EXPECT_EQ(u.rep()->mCapacity, 42u);
    EXPECT_EQ(u.length(), 30u);

    // Data taken from the string's own block survives the reallocation.
    str self("abcdefghijklmno");
    self.overlay(-1, self.c_str(), 15, true);
    EXPECT_STREQ(self.c_str(), "abcdefghijklmnoabcdefghijklmno");
}

TEST(Str, ReplaceTable) {
    struct Case { char const* text; char const* from; char const* to; unsigned int flags; unsigned int start; char const* want; };
    // Without kAll only the first match from start is replaced; with kAll the scan resumes after
    // each inserted text, so "aaa" with a to aa gives six a's and stops. An empty needle inserts
    // once at the start, or before every byte with kAll, and empty to empty does nothing. Backward
    // start counts from the end as in find: start 1 on "banana" makes index 4 the last candidate,
    // so the 'a' at 3 changes.
    Case const cases[] = {
        {"banana", "a", "xyz", str::kAll, 0, "bxyznxyznxyz"},
        {"banana", "a", "xyz", 0, 0, "bxyznana"},
        {"banana", "a", "", str::kAll, 0, "bnn"},
        {"banana", "an", "AN", str::kAll, 2, "banANa"},
        {"banana", "A", "o", str::kAll | str::kNoCase, 0, "bonono"},
        {"banana", "q", "o", str::kAll, 0, "banana"},
        {"aaa", "a", "aa", str::kAll, 0, "aaaaaa"},
        {"abc", "", "-", 0, 0, "-abc"},
        {"abc", "", "-", str::kAll, 0, "-a-b-c"},
        {"abc", "", "", str::kAll, 0, "abc"},  // would never end; does nothing
        {"banana", "a", "o", str::kBackward, 0, "banano"},
        {"banana", "a", "o", str::kBackward, 1, "banona"},
        {"banana", "a", "oo", str::kBackward | str::kAll, 0, "boonoonoo"},
        {"ayyy", "a", "aaaaa", str::kBackward | str::kAll, 0, "aaaaayyy"},
        {"abc", "", "-", str::kBackward | str::kAll, 0, "a-b-c-"},
        {"%1% and %1%", "%1%", "x", str::kAll, 0, "x and x"},
    };
    for (Case const& k : cases) {
        str s(k.text);
        str& r = s.replace(str(k.from), str(k.to), k.flags, k.start);
        // replace returns the receiver itself, so calls can be chained.
        EXPECT_EQ(&r, &s);
        EXPECT_STREQ(s.c_str(), k.want) << k.text << ": " << k.from << " -> " << k.to << " flags " << k.flags;
    }
}

TEST(Str, ReplaceOnEmptyAndShared) {
    str empty;
    // With no text to search, the null string stays without a block.
    empty.replace(str("a"), str("b"), str::kAll, 0);
    EXPECT_EQ(empty.rep(), nullptr);
    empty.replace(str(""), str("b"), 0, 0);
    EXPECT_STREQ(empty.c_str(), "");  // reserved, but nothing found in the empty text
    EXPECT_NE(empty.rep(), nullptr);

    str a("banana");
    str b(a);
    b.replace(str("a"), str("o"), str::kAll, 0);
    EXPECT_STREQ(a.c_str(), "banana");
    EXPECT_STREQ(b.c_str(), "bonono");
    // The receiver itself as an argument.
    str c("abc");
    // The receiver passed as the needle matches its whole text once, and that text is replaced.
    c.replace(c, str("xyz"), 0, 0);
    EXPECT_STREQ(c.c_str(), "xyz");
}

TEST(Str, EraseTable) {
    struct Case { char const* text; unsigned int pos; int len; char const* want; };
    // A negative length means up to the end, and a length reaching past the end is cut at the end,
    // even 0x7fffffff; a start at or past the length erases nothing.
    Case const cases[] = {
        {"abc", 1, -1, "a"},
        {"abc", 0, 1, "bc"},
        {"abc", 1, 1, "ac"},
        {"abc", 0, 0, "abc"},
        {"abc", 3, 1, "abc"},
        {"abc", 7, -1, "abc"},
        // A range reaching past the end stops at the end.
        {"abc", 1, 100, "a"},
        {"abc", 2, 0x7fffffff, "ab"},
        {"abc", 0, -5, ""},
    };
    for (Case const& k : cases) {
        str s(k.text);
        s.erase(k.pos, k.len);
        EXPECT_STREQ(s.c_str(), k.want) << k.text << " erase(" << k.pos << ", " << k.len << ")";
    }
    str null;
    null.erase(0, 1);
    // Erasing from the null string leaves it without a block.
    EXPECT_EQ(null.rep(), nullptr);
}

TEST(Str, SubstrTable) {
    struct Case { char const* text; unsigned int pos; int len; char const* want; };
    // substr clamps like erase: a negative length means the rest, a start past the end gives empty
    // text. Every result, even an empty one, is a new 16-byte block rather than the source's.
    Case const cases[] = {
        {"abc", 1, -1, "bc"},
        {"abc", 5, 2, ""},
        {"abc", 3, -1, ""},
        {"abc", 0, 0, ""},
        {"abc", 1, 1, "b"},
        {"abc", 1, 50, "bc"},
        {"abc", 0, -9, "abc"},
    };
    for (Case const& k : cases) {
        str src(k.text);
        str s = src.substr(k.pos, k.len);
        EXPECT_STREQ(s.c_str(), k.want) << k.text << " substr(" << k.pos << ", " << k.len << ")";
        ASSERT_NE(s.rep(), nullptr);
        EXPECT_NE(s.rep(), src.rep());
        EXPECT_EQ(s.rep()->mCapacity, 16u);
    }
    EXPECT_STREQ(str().substr(0, -1).c_str(), "");
}

TEST(Str, DowncaseOnlyAscii) {
    // Only ASCII A to Z are lowered; bytes above 0x7F are left as they are.
    str s("\xC3\x89T\xC3\x89 ABC z");
    s.downcase();
    EXPECT_STREQ(s.c_str(), "\xC3\x89t\xC3\x89 abc z");
    str null;
    null.downcase();
    EXPECT_EQ(null.rep(), nullptr);
}

TEST(Str, ReserveKeepsText) {
    str s("abc");
    // A request above the current size sets the capacity to exactly that request.
    s._reserve(64);
    EXPECT_STREQ(s.c_str(), "abc");
    EXPECT_EQ(s.rep()->mCapacity, 64u);
    s._reserve(2);  // below the length: the text is kept whole
    EXPECT_STREQ(s.c_str(), "abc");
    str null;
    // Reserving on the null string allocates the 16-byte minimum even for a request of 0.
    null._reserve(0);
    EXPECT_EQ(null.rep()->mCapacity, 16u);
}

// ---- formatting ----

TEST(Str, FormatStackAndHeapPaths) {
    // These lengths sit on both sides of 4095, so both formatting paths are checked, each giving
    // an unshared block.
    for (unsigned int n : {0u, 1u, 4094u, 4095u, 4096u, 4097u, 100000u}) {
        std::string want(n, 'q');
        str s = str::getFormatted("%s", want.c_str());
        ASSERT_EQ(s.length(), n);
        EXPECT_EQ(S(s), want);
        // Up to 4095 bytes: exact copy of the stack buffer; beyond: a block of the needed size.
        EXPECT_EQ(s.rep()->mCapacity, n + 1) << n;
        EXPECT_EQ(s.rep()->mRefCount, 1);
    }
    str f;
    // %05.1f rounds to 3.1 and zero-pads to width 5, giving 003.1.
    f.format("%d-%s-%05.1f", 12, "ab", 3.14159);
    EXPECT_STREQ(f.c_str(), "12-ab-003.1");
    // Long text with arguments after it: the second pass sees the same arguments.
    std::string longText(5000, 'L');
    f.format("%s|%d|%s", longText.c_str(), 7, "end");
    EXPECT_EQ(S(f), longText + "|7|end");
    // Formatting from the receiver's own text.
    f = "abc";
    f.format("%s%s", f.c_str(), f.c_str());
    EXPECT_STREQ(f.c_str(), "abcabc");
}

// ---- UTF-8 ----

TEST(Str, FromUtf32Table) {
    struct Case { unsigned int cp; char const* bytes; };
    // The table covers each edge of the 1-, 2-, 3- and 4-byte forms (0x7F/0x80, 0x7FF/0x800,
    // 0x10000, 0x10FFFF); each result sits in a 16-byte block and decodes back to the same value.
    Case const cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD800, "\xED\xA0\x80"},  // surrogates encode like any other value
        {0xFFFD, "\xEF\xBF\xBD"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (Case const& k : cases) {
        str s = str::from_utf32(k.cp);
        EXPECT_STREQ(s.c_str(), k.bytes) << std::hex << k.cp;
        EXPECT_EQ(s.rep()->mCapacity, 16u);
        EXPECT_EQ(str::to_utf32(s.c_str()), k.cp) << std::hex << k.cp;
    }
    // Besides anything above 0x10FFFF, 0xFEFF, 0xFFFE and 0xFFFF are refused; each refusal gives
    // the null string.
    for (unsigned int rejected : {0xFEFFu, 0xFFFEu, 0xFFFFu, 0x110000u, 0x80000000u, 0xFFFFFFFFu}) {
        str s = str::from_utf32(rejected);
        EXPECT_EQ(s.rep(), nullptr) << std::hex << rejected;
        EXPECT_EQ(s.length(), 0u);
    }
}

TEST(Str, ToUtf32Table) {
    struct Case { char const* bytes; unsigned int cp; };
    // Only the first character is decoded: a valid first character wins even when bad bytes
    // follow, and any failure gives 0, as does a null pointer.
    Case const cases[] = {
        {"\xC3\xA9", 0xE9},
        {"\xA9", 0},          // not a lead byte
        {"\xC3" "A", 0},      // continuation lacks its top bit
        {"", 0},
        {"\xE2\x82", 0},      // cut short by the NUL
        {"A\xC3", 0x41},
        {"\xF0\x9F\x98\x80", 0x1F600},
        {"\xC0\x81", 0x01},   // overlong forms are not checked
    };
    for (Case const& k : cases)
        EXPECT_EQ(str::to_utf32(k.bytes), k.cp) << k.bytes;
    EXPECT_EQ(str::to_utf32(nullptr), 0u);
}

}  // namespace
