/*
 * Serves the XML tokeniser bytes from either source. TGetCharFile reads through the nb_ file calls
 * and steps back by seeking. TGetCharString walks a borrowed buffer by index.
 */
#include "nblib/files/getchar.h"

TGetCharFile::TGetCharFile(TFile* file, str name) : mFile(file), mName(name) {}

TGetCharFile::~TGetCharFile()
{
    nb_close(mFile);
}

int TGetCharFile::DoGetChar()
{
    return mFile ? nb_getc(mFile) : -1;
}

int TGetCharFile::UngetChar(int c)
{
    if (!mFile)
        return -1;
    // Stepping back only moves the file one byte back; c itself is returned, never written back.
    nb_seek(mFile, -1, kSeekCurrent);
    return c;
}

void TGetCharFile::Rewind()
{
    nb_seek(mFile, 0, kSeekStart);
}

void TGetCharFile::ReOpenAsBinary()
{
    nb_close(mFile);
    // Reopens the same resource name in plain kFileRead mode; if that open fails, mFile is null
    // and DoGetChar reports the end.
    mFile = nb_open(mName.c_str(), kFileRead);
}

TGetCharString::TGetCharString(void const* data, unsigned long length)
    : mData(static_cast<unsigned char const*>(data)), mPosition(0), mLength(length)
{
}

int TGetCharString::DoGetChar()
{
    return mPosition < mLength ? mData[mPosition++] : -1;
}

int TGetCharString::UngetChar(int c)
{
    if (mPosition == 0)
        return -1;
    --mPosition;
    return c;
}

void TGetCharString::Rewind()
{
    mPosition = 0;
}
