// Sound data sources: what a stream reads its samples from. Every source
// delivers signed 16-bit little-endian samples with the channels
// interleaved; positions and lengths are byte offsets into that data. A
// sound owns one source, shared by all its playing instances.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "nblib/base/str.h"
#include "nblib/sound/soundlock.h"

class TSoundDataSource {
public:
    virtual ~TSoundDataSource() = default;
    // Copies up to length bytes from the byte offset into buffer; fewer only
    // at the end of the data.
    virtual unsigned int Read(void* buffer, unsigned int offset, unsigned int length) = 0;
    // Read for a source that no other thread can reach (one being decoded
    // whole as it loads): without the data-source lock, which every
    // stream's refill on the sound thread waits for. Read by default.
    virtual unsigned int ReadUnshared(void* buffer, unsigned int offset, unsigned int length) {
        return Read(buffer, offset, length);
    }
    virtual uint64_t GetRawLength() = 0;
    // The sample rate in hertz.
    virtual int GetBitRate() = 0;
    virtual int GetChannels() = 0;
    virtual double GetSeconds() = 0;
};

// Makes the source of one kind of file. Builders are static objects.
class TSoundDataSourceBuilder {
public:
    virtual std::shared_ptr<TSoundDataSource> Create(str name, bool streamed) = 0;

protected:
    ~TSoundDataSourceBuilder() = default;
};

class TSoundDataSourceFactory {
public:
    // Records the builder of an extension ("ogg"), replacing an earlier one.
    static void Register(str extension, TSoundDataSourceBuilder* builder);
    // The builder of the name's extension; a name whose extension nobody
    // registered is tried with each registered extension added ("audio/5"
    // opens "audio/5.ogg"). Empty when nothing fits.
    static std::shared_ptr<TSoundDataSource> Create(str name, bool streamed);

    static std::map<str, TSoundDataSourceBuilder*> mBuilderMap;
};

// A whole sound decoded into memory: playing it costs only copies.
class TMemDataSource : public TSoundDataSource {
public:
    // Decodes the whole of source. Check Valid(): a source too long for a
    // 32-bit size, or whose bytes cannot be allocated, gives an empty one.
    explicit TMemDataSource(std::shared_ptr<TSoundDataSource> const& source);

    bool Valid() const { return !mData.empty(); }

    unsigned int Read(void* buffer, unsigned int offset, unsigned int length) override;
    uint64_t GetRawLength() override { return mData.size(); }
    int GetBitRate() override { return mRate; }
    int GetChannels() override { return mChannels; }
    double GetSeconds() override { return mSeconds; }

private:
    std::vector<unsigned char> mData;
    int mChannels = 0;
    int mRate = 0;
    double mSeconds = 0;
};
