// Feeds arbitrary bytes to the Ogg source through a memory file: opened as
// a streamed file or held compressed (and decoded into memory when short),
// then read through in pieces with a few seeks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/sound/oggsource.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    static bool registered = false;
    if (!registered) {
        TOggDataSource::Register();
        registered = true;
    }
    // The first byte picks how the file is opened; the rest is the file.
    std::vector<unsigned char> file(data + 1, data + size);
    file.push_back(0);
    TFile::AddMemoryFile(str("fuzz.ogg"), file.data(), static_cast<unsigned int>(size - 1));
    bool const streamed = data[0] & 1;
    std::shared_ptr<TSoundDataSource> source = TSoundDataSourceFactory::Create(str("fuzz"), streamed);
    if (source) {
        std::vector<unsigned char> buffer(0x10000);
        unsigned int offset = 0;
        // At most a few megabytes of output per input.
        for (int piece = 0; piece < 64; ++piece) {
            unsigned int const got = source->Read(buffer.data(), offset, unsigned(buffer.size()));
            if (got == 0)
                break;
            offset += got;
        }
        unsigned int const length = unsigned(source->GetRawLength());
        source->Read(buffer.data(), length / 2, 4096);
        source->Read(buffer.data(), length > 100 ? length - 100 : 0, 4096);
        source->Read(buffer.data(), 0, 4096);
    }
    TFile::AddMemoryFile(str("fuzz.ogg"), nullptr, 0);
    return 0;
}
