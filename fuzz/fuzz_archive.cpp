// Archives: any bytes as an archive must give a table of contents or a
// refusal, and every member registered must read within its bounds, in
// binary and text modes, with seeks and steps back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/files/flatfile.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::vector<unsigned char> file(data, data + size);
    TFile::AddMemoryFile(str("fuzz.nbp"), file.data(), static_cast<unsigned int>(size));
    TResourceMap table;
    if (TFlatFile::ReadFlatFile(table, str("fuzz.nbp"))) {
        for (auto const& entry : table) {
            for (int mode : {kFileRead, kFileReadText}) {
                TFlatFile member;
                if (!member.Open(entry.second, mode))
                    continue;
                unsigned long total = member.Size();
                if (total > size)
                    std::abort();  // a member larger than the archive
                unsigned char buffer[97];
                unsigned long got, read = 0;
                while ((got = member.Read(buffer, sizeof buffer)) > 0) {
                    read += got;
                    if (read > total)
                        std::abort();
                }
                member.Unget();
                member.Read(buffer, 1);
                member.Seek(-3, kSeekEnd);
                member.Read(buffer, sizeof buffer);
                member.Seek(static_cast<long>(total / 2), kSeekStart);
                member.Read(buffer, 5);
                member.Seek(-7, kSeekCurrent);
                member.Tell();
                member.AtEOF();
            }
        }
        TFlatFile::mFlatFiles.pop_back();
    }
    TFile::AddMemoryFile(str("fuzz.nbp"), nullptr, 0);
    return 0;
}
