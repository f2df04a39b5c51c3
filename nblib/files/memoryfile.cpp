/*
 * Serves registered memory blocks as read-only files. AddFile stores a block's address and size in
 * a numbered registry and puts "&number,size" into the resource table. Open parses the number back
 * out of that value, looks the block up and reads it through a cursor. Forget and ForgetAll drop
 * registry entries, after which opens of those values fail.
 */
#include "nblib/files/memoryfile.h"

#include "nblib/files/blockread.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

struct TBlock {
    unsigned char const* data;
    uint32_t size;
};

// Registered blocks by number; numbers are never reused within a run.
std::map<unsigned long, TBlock>& Blocks()
{
    // A function-local static, so the registry exists on first use from any caller.
    static std::map<unsigned long, TBlock> blocks;
    return blocks;
}

// AddFile pre-increments this, so the first block gets 1 and 0 is never handed out.
unsigned long gLastNumber = 0;

}  // namespace

TMemoryFile::TMemoryFile() : mBase(nullptr), mPosition(0), mSize(0), mMode(0) {}

bool TMemoryFile::Open(str location, int mode)
{
    Close();
    mMode = mode;
    // Modes above kFileReadText are refused, as is any location not starting with '&'.
    if (mode > kFileReadText || location[0] != '&')
        return false;
    char* end;
    // "&12,340" gives 12 with end at the ','. The size after the comma is not parsed; the
    // registry's size is used.
    unsigned long number = strtoul(location.c_str() + 1, &end, 10);
    if (*end != ',')
        return false;
    auto it = Blocks().find(number);
    if (it == Blocks().end())
        return false;
    mBase = it->second.data;
    mSize = it->second.size;
    mPosition = 0;
    return true;
}

void TMemoryFile::Close()
{
    mBase = nullptr;
    mPosition = 0;
    mSize = 0;
}

void TMemoryFile::Unget()
{
    Seek(-1, kSeekCurrent);
}

void TMemoryFile::Seek(long offset, int origin)
{
    bool clamped;
    mPosition = nbSeekInBlock(mPosition, mSize, offset, origin, &clamped);
}

unsigned long TMemoryFile::Size()
{
    return mSize;
}

long TMemoryFile::Tell()
{
    return long(mPosition);
}

unsigned long TMemoryFile::Read(void* buffer, unsigned long n)
{
    if (!mBase)
        return 0;
    // Clamps the request to the bytes left: with mSize 10 and mPosition 8, a request of 5 reads 2.
    if (n > mSize - mPosition)
        n = mSize - mPosition;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    if (mMode != kFileReadText) {
        std::copy(mBase + mPosition, mBase + mPosition + n, out);
        mPosition += uint32_t(n);
        return n;
    }
    // Text mode hands the cursor to nbReadTextFromBlock, with a callback that fetches the byte at
    // the current mPosition.
    return nbReadTextFromBlock(out, n, &mPosition, mSize, [this](unsigned char* c) {
        *c = mBase[mPosition];
        return true;
    });
}

unsigned long TMemoryFile::Write(void const*, unsigned long)
{
    return 0;
}

bool TMemoryFile::AtEOF()
{
    return mPosition == mSize;
}

void TMemoryFile::Forget(str location)
{
    if (location[0] == '&')
        Blocks().erase(strtoul(location.c_str() + 1, nullptr, 10));
}

void TMemoryFile::ForgetAll()
{
    Blocks().clear();
}

void TMemoryFile::AddFile(TResourceMap& table, str name, void* data, unsigned int size)
{
    name.downcase();
    auto it = table.find(name);
    // The old block behind this name leaves the registry before the name is reused or removed.
    if (it != table.end())
        Forget(it->second);
    if (!data) {
        if (it != table.end())
            table.erase(it);
        return;
    }
    // A fresh number each time, so a value kept from before a replacement never reaches the new
    // block.
    unsigned long number = ++gLastNumber;
    Blocks()[number] = TBlock{static_cast<unsigned char const*>(data), size};
    table[name] = str::getFormatted("&%lu,%lu", number, (unsigned long)size);
}
