#pragma once
// Character sources for the XML tokeniser: a resource file or a byte buffer.

#include "nblib/base/str.h"
#include "nblib/files/file.h"

class TGetChar {
public:
    virtual ~TGetChar() {}
    // The next byte as 0-255, or -1 at the end.
    virtual int DoGetChar() = 0;
    // Steps back one byte; returns c, or -1 when it cannot.
    virtual int UngetChar(int c) = 0;
    virtual void Rewind() = 0;
    virtual void ReOpenAsBinary() {}
};

class TGetCharFile : public TGetChar {
public:
    // Takes over a file from nb_open (null when it did not open) and the
    // resource name it was opened by.
    TGetCharFile(TFile* file, str name);
    ~TGetCharFile() override;
    TGetCharFile(TGetCharFile const&) = delete;
    TGetCharFile& operator=(TGetCharFile const&) = delete;

    bool IsOpen() const { return mFile != nullptr; }
    int DoGetChar() override;
    int UngetChar(int c) override;
    void Rewind() override;
    void ReOpenAsBinary() override;

private:
    TFile* mFile;
    str mName;
};

class TGetCharString : public TGetChar {
public:
    // The bytes are not owned.
    TGetCharString(void const* data, unsigned long length);

    int DoGetChar() override;
    int UngetChar(int c) override;
    void Rewind() override;

private:
    unsigned char const* mData;
    unsigned long mPosition;
    unsigned long mLength;
};
