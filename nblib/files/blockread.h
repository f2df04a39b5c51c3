#pragma once
// Position arithmetic and text reading shared by the two read-only file kinds
// (archive members and memory files), which both read a block of known size.

#include <cstdint>

#include "nblib/files/file.h"

// Where a seek lands within a block of size bytes. Positions are unsigned, so
// one before the start lands past the end; past the end becomes the size, and
// *clamped says so.
inline uint32_t nbSeekInBlock(uint32_t position, uint32_t size, long offset, int origin, bool* clamped)
{
    switch (origin) {
    case kSeekStart: position = uint32_t(offset); break;
    case kSeekEnd: position = uint32_t(size + offset); break;
    case kSeekCurrent: position = uint32_t(position + offset); break;
    default: break;
    }
    *clamped = position > size;
    return *clamped ? size : position;
}

// Text reading: takes bytes from next() while *position is below size,
// dropping carriage returns, until n bytes are stored. next(&c) is false when
// the source has run dry. Returns the count stored.
template <class Next>
unsigned long nbReadTextFromBlock(unsigned char* out, unsigned long n, uint32_t* position, uint32_t size, Next next)
{
    unsigned long stored = 0;
    while (stored < n && *position < size) {
        unsigned char c;
        if (!next(&c))
            break;
        ++*position;
        if (c != 13)
            out[stored++] = c;
    }
    return stored;
}
