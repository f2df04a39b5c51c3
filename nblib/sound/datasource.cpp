#include "nblib/sound/datasource.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "nblib/files/file.h"

TMutex TLockSoundMutex::mMutex;
std::map<str, TSoundDataSourceBuilder*> TSoundDataSourceFactory::mBuilderMap;

void TSoundDataSourceFactory::Register(str extension, TSoundDataSourceBuilder* builder) {
    mBuilderMap[extension] = builder;
}

std::shared_ptr<TSoundDataSource> TSoundDataSourceFactory::Create(str name, bool streamed) {
    unsigned int const dot = name.find('.', 4);
    if (dot != str::npos) {
        auto it = mBuilderMap.find(name.substr(dot + 1));
        if (it != mBuilderMap.end()) return it->second->Create(name, streamed);
    }
    // The builder opens the name with its extension added itself.
    for (auto const& [extension, builder] : mBuilderMap) {
        if (TFile::Exists(name + "." + extension)) return builder->Create(name, streamed);
    }
    return nullptr;
}

TMemDataSource::TMemDataSource(std::shared_ptr<TSoundDataSource> const& source) {
    uint64_t const length = source->GetRawLength();
    if (length == 0 || length > std::numeric_limits<unsigned int>::max()) return;
    auto* data = static_cast<unsigned char*>(std::malloc(length));
    if (!data) return;
    // Only what the source really delivered counts: a damaged file may
    // decode to less than its header promised.
    unsigned int const got = source->Read(data, 0, static_cast<unsigned int>(length));
    if (got == 0) {
        std::free(data);
        return;
    }
    mData = data;
    mSize = got;
    mChannels = source->GetChannels();
    mRate = source->GetBitRate();
    mSeconds = source->GetSeconds();
    if (got < length && mRate > 0 && mChannels > 0) mSeconds = double(got) / (2.0 * mChannels * mRate);
}

TMemDataSource::~TMemDataSource() {
    std::free(mData);
}

unsigned int TMemDataSource::Read(void* buffer, unsigned int offset, unsigned int length) {
    TSourceReadLock lock;
    if (offset >= mSize) return 0;
    unsigned int const n = length > mSize - offset ? mSize - offset : length;
    if (n) std::memcpy(buffer, mData + offset, n);
    return n;
}
