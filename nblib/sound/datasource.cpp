#include "nblib/sound/datasource.h"

#include <algorithm>
#include <cstdlib>
#include <new>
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
    // Decoded a piece at a time, so that only what the source really
    // delivers is held: a damaged or lying file may promise far more.
    constexpr unsigned int kPiece = 1u << 20;
    std::vector<unsigned char> data;
    try {
        data.reserve(size_t(std::min<uint64_t>(length, kPiece)));
        uint64_t done = 0;
        while (done < length) {
            unsigned int const want = unsigned(std::min<uint64_t>(kPiece, length - done));
            data.resize(size_t(done + want));
            // The source is this one's alone: decoding it takes no lock
            // that the sound thread's refills wait for.
            unsigned int const got = source->ReadUnshared(data.data() + done, unsigned(done), want);
            done += got;
            if (got < want) break;
        }
        data.resize(size_t(done));
        data.shrink_to_fit();
    } catch (std::bad_alloc const&) {
        return;
    }
    if (data.empty()) return;
    mData = std::move(data);
    mChannels = source->GetChannels();
    mRate = source->GetBitRate();
    mSeconds = source->GetSeconds();
    if (mData.size() < length && mRate > 0 && mChannels > 0)
        mSeconds = double(mData.size()) / (2.0 * mChannels * mRate);
}

unsigned int TMemDataSource::Read(void* buffer, unsigned int offset, unsigned int length) {
    TSourceReadLock lock;
    unsigned int const size = unsigned(mData.size());
    if (offset >= size) return 0;
    unsigned int const n = length > size - offset ? size - offset : length;
    if (n) std::memcpy(buffer, mData.data() + offset, n);
    return n;
}
