/*
 * Implements the shared string. A null mData is the empty string, copies add a reference to one
 * TStringData, and every in-place edit calls Unshare first so it never writes a block other
 * holders see. Growth goes through _reserve, which builds a new block and Adopts it, dropping this
 * holder's reference to the old one; Append and overlay pin the old block with BlockHold, since
 * their source bytes may lie in it. FindIn does the searching for find and replace.
 */
#include "nblib/base/str.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool gbStrAlwaysUnique = false;

namespace {

// The text of every empty string; never written.
char const kEmptyText[1] = {0};

unsigned int SizedCapacity(unsigned long n) {
    return n < 16 ? 16u : static_cast<unsigned int>(n);
}

// A block of capacity bytes holding len bytes of text. The rest is zero-filled,
// so a text built with unterminated overlays always finds a NUL inside its block.
char* AllocBlock(unsigned int capacity, char const* text, unsigned int len) {
    char* block = static_cast<char*>(std::malloc(capacity));
    if (len)
        std::memcpy(block, text, len);
    // Callers must pass capacity >= len; they all pass at least len + 1, so the zero fill also
    // supplies the terminating NUL.
    std::memset(block + len, 0, capacity - len);
    return block;
}

// ASCII-only case mapping: the C locale's toupper/tolower, without depending
// on the process locale.
inline unsigned char Upper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
inline unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool MatchAt(char const* text, char const* needle, unsigned int m, bool noCase) {
    if (!noCase)
        return std::memcmp(text, needle, m) == 0;
    for (unsigned int k = 0; k < m; ++k)
        if (Upper(static_cast<unsigned char>(text[k])) != Upper(static_cast<unsigned char>(needle[k])))
            return false;
    return true;
}

// Core of both find overloads: needle of m bytes in text of L bytes.
unsigned int FindIn(char const* text, unsigned int L, char const* needle, unsigned int m,
                    unsigned int flags, unsigned int start) {
    // Even an empty needle finds nothing when start is at or past the end, so an empty text never
    // matches.
    if (start >= L)
        return str::npos;
    bool noCase = (flags & str::kNoCase) != 0;
    if (flags & str::kBackward) {
        // Backward, start counts from the end: with L = 10, m = 3 and start 2 the first candidate
        // is 5, scanning down to 0; a negative first skips the loop.
        long first = static_cast<long>(L) - static_cast<long>(m) - static_cast<long>(start);
        for (long p = first; p >= 0; --p)
            if (MatchAt(text + p, needle, m, noCase))
                return static_cast<unsigned int>(p);
        return str::npos;
    }
    if (m > L - start)
        return str::npos;
    if (!noCase) {
        if (m == 0)
            return start;
        // Jump between places where the first byte matches, then compare the rest.
        char const* end = text + (L - m) + 1;
        for (char const* p = text + start; p < end; ++p) {
            p = static_cast<char const*>(std::memchr(p, needle[0], static_cast<size_t>(end - p)));
            if (!p)
                break;
            if (std::memcmp(p + 1, needle + 1, m - 1) == 0)
                return static_cast<unsigned int>(p - text);
        }
        return str::npos;
    }
    for (unsigned int p = start; p <= L - m; ++p)
        if (MatchAt(text + p, needle, m, true))
            return p;
    return str::npos;
}

// Keeps a representation alive across a reallocation of its holder.
struct BlockHold {
    str::TStringData* mData;
    // Takes its own reference so that the Adopt inside _reserve, which drops the holder's
    // reference, cannot free the old block while source bytes are still read from it; the
    // destructor frees it afterwards if it was the last.
    explicit BlockHold(str::TStringData* data) : mData(data) {
        if (mData)
            ++mData->mRefCount;
    }
    ~BlockHold() {
        if (mData && --mData->mRefCount == 0)
            delete mData;
    }
    BlockHold(BlockHold const&) = delete;
    BlockHold& operator=(BlockHold const&) = delete;
};

}  // namespace

// ---- representation ----

str::TStringData::TStringData(int n) : mBuffer(nullptr), mRefCount(1), mCapacity(0) {
    // A negative size counts as zero; Reserve then frees the still-null buffer and allocates at
    // least 16 bytes.
    Reserve(n < 0 ? 0u : static_cast<unsigned int>(n));
}

str::TStringData::TStringData(char const* text, unsigned int len, unsigned int capacity)
    : mBuffer(AllocBlock(capacity, text, len)), mRefCount(1), mCapacity(capacity) {}

str::TStringData::~TStringData() {
    std::free(mBuffer);
}

void str::TStringData::Reserve(unsigned int n) {
    std::free(mBuffer);
    mCapacity = SizedCapacity(n);
    mBuffer = AllocBlock(mCapacity, nullptr, 0);
}

str::TStringData* str::TStringData::Duplicate(char const* s) {
    unsigned int len = static_cast<unsigned int>(std::strlen(s));
    // Exact size, so a string unshared this way has no spare room and its next append reallocates.
    return new TStringData(s, len, len + 1);
}

// ---- construction and assignment ----

str::str(char const* s) : mData(s ? TStringData::Duplicate(s) : new TStringData(16)) {}

str::str(char const* p, unsigned long n) : mData(nullptr) {
    if (!p)
        n = 0;
    // Bytes from n on are zero, so the text ends at n even when p has no NUL there; a NUL inside
    // the first n bytes shortens it further, since length stops at the first NUL.
    mData = new TStringData(p, static_cast<unsigned int>(n), SizedCapacity(n + 1));
}

str::str(str const& other) : mData(nullptr) {
    if (!other.mData)
        return;
    if (gbStrAlwaysUnique) {
        mData = TStringData::Duplicate(other.mData->mBuffer);
    } else {
        mData = other.mData;
        ++mData->mRefCount;
    }
}

str& str::operator=(str const& other) {
    if (this == &other)
        return *this;
    // Taking a counted reference first keeps a block shared with this string alive through the
    // release in Adopt; taken is then emptied so its destructor does not release it again.
    str taken(other);
    Adopt(taken.mData);
    taken.mData = nullptr;
    return *this;
}

str& str::operator=(str&& other) noexcept {
    if (this != &other) {
        // The old block is released before other's is taken over; other is left empty.
        RemoveRef();
        mData = other.mData;
        other.mData = nullptr;
    }
    return *this;
}

str& str::operator=(char const* s) {
    // Copy before releasing: s may point into our own buffer.
    Adopt(s ? TStringData::Duplicate(s) : new TStringData(16));
    return *this;
}

void str::Adopt(TStringData* data) {
    RemoveRef();
    mData = data;
}

void str::RemoveRef() {
    if (!mData)
        return;
    if (--mData->mRefCount == 0)
        delete mData;
    mData = nullptr;
}

void str::Unshare() {
    // Only a shared block is copied; the old count stays at least 1, so it is never freed here.
    if (mData && mData->mRefCount > 1) {
        TStringData* own = TStringData::Duplicate(mData->mBuffer);
        --mData->mRefCount;
        mData = own;
    }
}

// ---- access ----

unsigned int str::length() const {
    return mData ? static_cast<unsigned int>(std::strlen(mData->mBuffer)) : 0;
}

char const* str::c_str() const {
    return mData ? mData->mBuffer : kEmptyText;
}

char str::operator[](unsigned int i) const {
    if (!mData || i == npos)
        return 0;
    // Only look as far as i: a NUL before it means i is past the end.
    return strnlen(mData->mBuffer, static_cast<size_t>(i) + 1) > i ? mData->mBuffer[i] : 0;
}

int str::to_int() const {
    return mData ? std::atoi(mData->mBuffer) : 0;
}

float str::to_float() const {
    return mData ? static_cast<float>(std::atof(mData->mBuffer)) : 0.0f;
}

int str::compare(str const& other) const {
    // The same block, or two nulls, is equal at once; otherwise c_str makes a null string equal to
    // one holding an empty buffer.
    if (mData == other.mData)
        return 0;
    return std::strcmp(c_str(), other.c_str());
}

// ---- search ----

unsigned int str::find(str needle, unsigned int flags, unsigned int start) const {
    if (!mData)
        return npos;
    char const* n = needle.c_str();
    return FindIn(mData->mBuffer, length(), n, static_cast<unsigned int>(std::strlen(n)), flags, start);
}

unsigned int str::find(char c, unsigned int flags, unsigned int start) const {
    if (!mData)
        return npos;
    // A NUL c finds nothing: the terminator lies outside the L bytes searched.
    return FindIn(mData->mBuffer, length(), &c, 1, flags, start);
}

unsigned int str::find_first_of(str set, unsigned int pos) const {
    if (!mData)
        return 0;
    unsigned int L = length();
    if (pos >= L)
        return L;
    // For "a,b" with set "," and pos 0 this gives 1; with no byte of set present, strcspn reaches
    // the NUL and the result is the length.
    return pos + static_cast<unsigned int>(std::strcspn(mData->mBuffer + pos, set.c_str()));
}

// ---- building and editing ----

str str::operator+(str const& other) const {
    unsigned int la = length(), lb = other.length();
    TStringData* d = new TStringData(c_str(), la, SizedCapacity(static_cast<unsigned long>(la) + lb + 1));
    std::memcpy(d->mBuffer + la, other.c_str(), lb);
    d->mBuffer[la + lb] = 0;
    return str(d, AdoptTag{});
}

str str::operator+(char c) const {
    unsigned int la = length();
    TStringData* d = new TStringData(c_str(), la, SizedCapacity(static_cast<unsigned long>(la) + 2));
    d->mBuffer[la] = c;
    d->mBuffer[la + 1] = 0;
    return str(d, AdoptTag{});
}

str& str::operator+=(str const& other) {
    Append(other.c_str(), other.length());
    return *this;
}

str& str::operator+=(char c) {
    Append(&c, c ? 1u : 0u);
    return *this;
}

void str::Append(char const* p, unsigned int add) {
    Unshare();
    unsigned int len = length();
    unsigned int need = len + add + 1;
    BlockHold hold(mData);  // p may point into the block being replaced
    if (!mData || mData->mCapacity < need)
        _reserve(need);
    // memmove, because without growth p may lie in this same buffer, as in s += s.
    std::memmove(mData->mBuffer + len, p, add);
    mData->mBuffer[len + add] = 0;
}

unsigned int str::overlay(int pos, char const* data, unsigned int n, bool terminate) {
    Unshare();
    unsigned int at = pos < 0 ? length() : static_cast<unsigned int>(pos);
    unsigned int need = at + n + 1;
    BlockHold hold(mData);  // data may point into the block being replaced
    if (!mData) {
        _reserve(need);
    } else if (need > mData->mCapacity) {
        // Capacity doubles until it covers need: 16 with need 40 goes to 32, then 64; a size past
        // 32 bits falls back to need.
        unsigned long cap = mData->mCapacity ? mData->mCapacity : 1;
        while (cap < need)
            cap *= 2;
        _reserve(cap > 0xFFFFFFFFul ? need : static_cast<unsigned int>(cap));
    }
    if (n)
        std::memmove(mData->mBuffer + at, data, n);
    // Without a NUL, bytes after at + n stay as they were, so the text may run on past what was
    // written; the return value is where a following overlay continues.
    if (terminate)
        mData->mBuffer[at + n] = 0;
    return at + n;
}

str& str::replace(str from, str to, unsigned int flags, unsigned int start) {
    Unshare();
    unsigned int f = from.length(), t = to.length();
    // A null string has nothing to find unless from is empty, in which case it gets an empty block
    // first.
    if (!mData) {
        if (f != 0)
            return *this;
        _reserve(t);
    }
    // Replacing nothing by nothing would find the same place forever.
    if (f == 0 && t == 0)
        return *this;
    bool backward = (flags & kBackward) != 0;
    unsigned int pos = start;
    for (;;) {
        unsigned int at = find(from, flags, pos);
        if (at == npos)
            break;
        unsigned int L = length();
        // from and to are copies and this string was made private above, so the bytes of to never
        // lie in the block that grows or moves here.
        if (t > f) {
            unsigned int need = L + (t - f) + 1;
            if (mData->mCapacity < need)
                _reserve(need);
        }
        char* b = mData->mBuffer;
        // Shifts the tail and its NUL by t - f: in "a-b", turning "-" into "--" moves "b" one
        // place right, then "--" fills from index 1, giving "a--b".
        if (t != f)
            std::memmove(b + at + t, b + at + f, L - at - f + 1);
        if (t)
            std::memcpy(b + at, to.c_str(), t);
        if (!(flags & kAll))
            break;
        // Text just inserted is never searched again, and an empty `from`
        // moves on by one byte, so inserting before every byte ends.
        unsigned int step = f == 0 ? 1 : 0;
        // Backward, the next first candidate is at - f (at - 1 for an empty from): in "a-b-c" with
        // "-" to "+", the match at 3 gives pos 2, and the scan resumes at index 2, finding the "-"
        // at 1.
        if (backward) {
            // Counted from the end: the next candidate lies before this match.
            pos = (L - f + t) - at + step;
        } else {
            pos = at + t + step;
        }
    }
    return *this;
}

void str::erase(unsigned int pos, int len) {
    Unshare();
    if (!mData)
        return;
    unsigned int L = length();
    if (pos >= L)
        return;
    // Clamp the range to the text; the tail and its NUL move down.
    unsigned int n = (len < 0 || static_cast<unsigned int>(len) > L - pos) ? L - pos : static_cast<unsigned int>(len);
    char* b = mData->mBuffer;
    // For "hello" with pos 1 and len 2, n is 2 and the three bytes "lo" and NUL move to index 1,
    // giving "hlo".
    std::memmove(b + pos, b + pos + n, L - pos - n + 1);
}

void str::downcase() {
    Unshare();
    if (!mData)
        return;
    for (char* p = mData->mBuffer; *p; ++p)
        *p = static_cast<char>(Lower(static_cast<unsigned char>(*p)));
}

str str::substr(unsigned int pos, int len) const {
    unsigned int L = length();
    // A fresh empty block rather than a null one; past this check L > 0, so mData is not null.
    if (pos >= L || len == 0)
        return str(new TStringData(16), AdoptTag{});
    unsigned int n = (len < 0 || static_cast<unsigned int>(len) > L - pos) ? L - pos : static_cast<unsigned int>(len);
    return str(new TStringData(mData->mBuffer + pos, n, SizedCapacity(static_cast<unsigned long>(n) + 1)), AdoptTag{});
}

void str::_reserve(unsigned int n) {
    unsigned int len = length();
    if (mData && n <= len)
        n = len + 1;  // never cut the text short
    // Adopt drops this holder's reference to the old block; a BlockHold in the caller keeps it
    // readable.
    Adopt(new TStringData(c_str(), len, SizedCapacity(n)));
}

// ---- formatting ----

str str::getFormatted(char const* format, ...) {
    va_list args;
    va_start(args, format);
    str result = getFormattedV(format, args);
    va_end(args);
    return result;
}

str str::getFormattedV(char const* format, va_list args) {
    if (!format)
        return str(new TStringData(16), AdoptTag{});
    // The second pass needs its own copy of the arguments.
    va_list again;
    va_copy(again, args);
    char stackBuf[4096];
    // r is the full length without the NUL: up to 4095 fits the stack buffer, while 4096 or more
    // is formatted again into a block of r + 1 bytes.
    int r = std::vsnprintf(stackBuf, sizeof stackBuf, format, args);
    str result;
    if (r < 0) {
        result.mData = new TStringData(16);
    } else if (static_cast<unsigned int>(r) < sizeof stackBuf) {
        result.mData = TStringData::Duplicate(stackBuf);
    } else {
        // Too long for the stack: format into a block of exactly the needed size.
        result.mData = new TStringData(r + 1);
        std::vsnprintf(result.mData->mBuffer, result.mData->mCapacity, format, again);
        if (gbStrAlwaysUnique)
            result.Adopt(TStringData::Duplicate(result.mData->mBuffer));
    }
    va_end(again);
    return result;
}

void str::format(char const* format, ...) {
    va_list args;
    va_start(args, format);
    // The old buffer is released only after formatting, so the arguments may point into this
    // string's own text.
    str result = getFormattedV(format, args);
    va_end(args);
    *this = static_cast<str&&>(result);
}

// ---- UTF-8 ----

unsigned int str::to_utf32(char const* p) {
    if (!p)
        return 0;
    unsigned char b0 = static_cast<unsigned char>(p[0]);
    unsigned int n;
    // A NUL or a continuation byte cannot start a sequence; every lead byte from 0xF0 up is read
    // as four bytes.
    if (b0 == 0 || (b0 >= 0x80 && b0 < 0xC0))
        return 0;
    else if (b0 < 0x80)
        n = 1;
    else if (b0 < 0xE0)
        n = 2;
    else if (b0 < 0xF0)
        n = 3;
    else
        n = 4;
    static unsigned int const kOffset[5] = {0, 0, 0x3080, 0xE2080, 0x3C82080};
    unsigned int v = b0;
    for (unsigned int k = 1; k < n; ++k) {
        unsigned char b = static_cast<unsigned char>(p[k]);
        if (!(b & 0x80))
            return 0;  // also stops at a NUL inside the sequence
        // Each byte adds six bits plus its marker bits, which kOffset removes at the end: C3 A9
        // gives 195 * 64 + 169 = 0x3169, less 0x3080 is 0xE9.
        v = v * 64 + b;
    }
    return v - kOffset[n];
}

str str::from_utf32(unsigned int cp) {
    unsigned char out[4];
    unsigned int n;
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        n = 1;
    } else if (cp < 0x800) {
        // For 0xE9: 0xC0 + 3 = 0xC3 and 0x80 + 41 = 0xA9, the bytes to_utf32 reads back as 0xE9.
        out[0] = static_cast<unsigned char>(0xC0 + (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 + (cp & 63));
        n = 2;
    } else if (cp < 0x10000) {
        // These three code points, like values above 0x10FFFF, yield the empty string.
        if (cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF)
            return str();
        out[0] = static_cast<unsigned char>(0xE0 + (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 + ((cp >> 6) & 63));
        out[2] = static_cast<unsigned char>(0x80 + (cp & 63));
        n = 3;
    } else if (cp <= 0x10FFFF) {
        out[0] = static_cast<unsigned char>(0xF0 + (cp >> 18));
        out[1] = static_cast<unsigned char>(0x80 + ((cp >> 12) & 63));
        out[2] = static_cast<unsigned char>(0x80 + ((cp >> 6) & 63));
        out[3] = static_cast<unsigned char>(0x80 + (cp & 63));
        n = 4;
    } else {
        return str();
    }
    // The 16-byte block is zero past the n bytes, so the encoding is terminated.
    return str(new TStringData(reinterpret_cast<char const*>(out), n, 16), AdoptTag{});
}
