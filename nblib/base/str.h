// The engine's string: one pointer to a shared, reference-counted buffer.
//
// Copies share the buffer; an operation that changes the text in place makes
// a private copy first when the buffer is shared. The null representation is
// the empty string and owns no memory. Text is bytes ending at the first NUL,
// UTF-8 by convention. Reference counts are plain integers: a string and all
// copies sharing its buffer belong to one thread at a time.
#pragma once

#include <cstdarg>

// While true, copies and formatting results get private buffers instead of
// sharing. False at start; kept for debugging sharing faults.
extern bool gbStrAlwaysUnique;

class str {
public:
    // The shared representation: a malloc'd block, its count and its size.
    struct TStringData {
        char* mBuffer;        // characters and a terminating NUL
        int mRefCount;        // holders of this representation
        unsigned int mCapacity;  // size of mBuffer in bytes, NUL included

        // A buffer of max(16, n) bytes holding the empty text.
        explicit TStringData(int n);
        // A buffer of capacity bytes holding the len bytes of text and a NUL.
        TStringData(char const* text, unsigned int len, unsigned int capacity);
        ~TStringData();
        TStringData(TStringData const&) = delete;
        TStringData& operator=(TStringData const&) = delete;

        // Replaces the buffer by one of max(16, n) bytes holding the empty text.
        void Reserve(unsigned int n);

        // A representation holding an exact copy of s (capacity strlen + 1).
        static TStringData* Duplicate(char const* s);
    };

    // Flag word of find and replace.
    enum {
        kNoCase = 1,     // compare ASCII letters without case
        kAll = 2,        // replace: every occurrence
        kBackward = 4,   // search from the end; start counts from the end
    };
    static constexpr unsigned int npos = ~0u;

    str() : mData(nullptr) {}
    str(char const* s);
    str(char const* p, unsigned long n);
    str(str const& other);
    str(str&& other) noexcept : mData(other.mData) { other.mData = nullptr; }
    ~str() { RemoveRef(); }

    str& operator=(str const& other);
    str& operator=(str&& other) noexcept;
    str& operator=(char const* s);

    unsigned int length() const;
    char const* c_str() const;
    char operator[](unsigned int i) const;
    int to_int() const;
    float to_float() const;

    // strcmp order (unsigned bytes); the ordering of every map keyed by str.
    int compare(str const& other) const;
    bool operator==(str const& other) const { return compare(other) == 0; }
    bool operator<(str const& other) const { return compare(other) < 0; }
    bool operator<=(str const& other) const { return compare(other) <= 0; }
    bool operator>(str const& other) const { return compare(other) > 0; }
    bool operator>=(str const& other) const { return compare(other) >= 0; }

    // Index of the needle, or npos. See the flag word above.
    unsigned int find(str needle, unsigned int flags = 0, unsigned int start = 0) const;
    unsigned int find(char c, unsigned int flags = 0, unsigned int start = 0) const;
    // First byte at or after pos that is in set; the length when none.
    unsigned int find_first_of(str set, unsigned int pos = 0) const;

    str operator+(str const& other) const;
    str operator+(char c) const;
    str& operator+=(str const& other);
    str& operator+=(char c);

    // Writes n bytes of data at pos (npos: at the end), growing the buffer by
    // doubling; a NUL follows only when terminate is set. Returns pos + n.
    unsigned int overlay(int pos, char const* data, unsigned int n, bool terminate);
    str& replace(str from, str to, unsigned int flags = 0, unsigned int start = 0);
    // Removes len bytes at pos (-1: to the end); a range past the end is clamped.
    void erase(unsigned int pos, int len = -1);
    void downcase();
    str substr(unsigned int pos, int len = -1) const;
    // A private buffer of max(16, n) bytes holding the same text.
    void _reserve(unsigned int n);

    static str getFormatted(char const* format, ...) __attribute__((format(printf, 1, 2)));
    static str getFormattedV(char const* format, va_list args) __attribute__((format(printf, 1, 0)));
    void format(char const* format, ...) __attribute__((format(printf, 2, 3)));

    // Code point of the UTF-8 sequence at p; 0 when it cannot be decoded.
    static unsigned int to_utf32(char const* p);
    // UTF-8 encoding of cp; empty for values that have none.
    static str from_utf32(unsigned int cp);

    // Drops this holder's reference; the string becomes empty.
    void RemoveRef();

    // Introspection for tests and diagnostics.
    TStringData const* rep() const { return mData; }

private:
    struct AdoptTag {};
    str(TStringData* data, AdoptTag) : mData(data) {}
    void Unshare();
    // Appends add bytes from p, growing the block to the exact size.
    void Append(char const* p, unsigned int add);
    void Adopt(TStringData* data);

    TStringData* mData;
};
