// The Ogg Vorbis source: decodes with vorbisfile, either from the file as it
// plays (streamed) or from the whole compressed file held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nblib/sound/datasource.h"

struct OggVorbis_File;

class TOggDataSource : public TSoundDataSource {
public:
    TOggDataSource() = default;
    ~TOggDataSource() override;
    TOggDataSource(TOggDataSource const&) = delete;
    TOggDataSource& operator=(TOggDataSource const&) = delete;

    // Registers the Ogg builder under "ogg"; once, at start-up.
    static void Register();

    // Opens name (or name + ".ogg") and its decoder. Refuses files that are
    // not Ogg Vorbis, that have no channels or more than two, no sample
    // rate or no known length.
    virtual bool InitFromFile(str name, bool streamed);

    unsigned int Read(void* buffer, unsigned int offset, unsigned int length) override;
    unsigned int ReadUnshared(void* buffer, unsigned int offset, unsigned int length) override;
    uint64_t GetRawLength() override { return mRawLength; }
    int GetBitRate() override { return mRate; }
    int GetChannels() override { return mChannels; }
    double GetSeconds() override { return mSeconds; }

    // The largest compressed file held in memory, in bytes.
    static constexpr long kMaxHeldFile = 256L << 20;
    // How many damaged stretches one read skips before it gives up.
    static constexpr int kMaxHoles = 32;

private:
    bool OpenDecoder(void* source, bool fromFile);

    int mRate = 0;
    int mChannels = 0;
    double mSeconds = 0;
    uint64_t mRawLength = 0;
    OggVorbis_File* mDecoder = nullptr;
    unsigned int mPosition = 0;
};

// A compressed file held in memory, with the callbacks vorbisfile reads it
// through in place of file access.
struct TOggMem {
    unsigned char* data = nullptr;
    int size = 0;
    int position = 0;

    static size_t ogg_mem_read(void* buffer, size_t size, size_t count, void* block);
    static int ogg_mem_seek(void* block, int64_t offset, int whence);
    static long ogg_mem_tell(void* block);
    static int ogg_mem_close(void* block);
};

class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
public:
    // Streamed: the Ogg source. Otherwise a sound under 2 seconds (or any
    // sound, with "keepogguncompressed" set) is decoded into memory; a
    // longer one keeps its compressed file in memory.
    std::shared_ptr<TSoundDataSource> Create(str name, bool streamed) override;
};

// vorbisfile callbacks over a TFile.
size_t nb_read_func(void* buffer, size_t size, size_t count, void* file);
int nb_seek_func(void* file, int64_t offset, int whence);
int nb_close_func(void* file);
long nb_tell_func(void* file);
