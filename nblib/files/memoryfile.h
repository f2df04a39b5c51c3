#pragma once
// Memory files: blocks of memory that the program registers under resource
// names. A block is kept in a registry under a number; the resource table
// holds "&number,size", never the block's address.

#include <cstdint>

#include "nblib/base/str.h"
#include "nblib/files/file.h"

class TMemoryFile : public TFileData {
public:
    TMemoryFile();

    // location is a "&number,size" name; write modes fail.
    bool Open(str location, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, int origin) override;
    unsigned long Size() override;
    long Tell() override;
    unsigned long Read(void* buffer, unsigned long n) override;
    unsigned long Write(void const* buffer, unsigned long n) override;
    bool AtEOF() override;

    // With data: registers the block under the lower-cased name, replacing
    // an earlier value. With null data: removes the name. The memory is not
    // owned; the caller keeps it alive while the name is registered.
    static void AddFile(TResourceMap& table, str name, void* data, unsigned int size);
    // Forgets the block behind a table value, when it is a memory file.
    static void Forget(str location);
    // Forgets every block.
    static void ForgetAll();

private:
    unsigned char const* mBase;
    uint32_t mPosition;
    uint32_t mSize;
    int mMode;
};
