// The older XML form of the preference file. An odd first byte takes the
// rest as the document inside the file and wraps it as that form does
// (enciphered in "data1", its check number in "data2"), so the fuzzer reaches
// the document's reading; an even one takes the rest as the file itself.
// Whatever loads must write out and read back to the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/store/prefs.h"
#include "tests/support/legacyprefs.h"

namespace {

const char kKey[] = "Qm9uZXNBbmRT";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<unsigned char> file;
    if (data[0] & 1) {
        str legacy = LegacyPrefsFile(str(kKey), str(reinterpret_cast<char const*>(data) + 1, size - 1));
        file.assign(legacy.c_str(), legacy.c_str() + legacy.length());
    } else {
        // The older form always starts with its mark.
        file = {'<', '>'};
        file.insert(file.end(), data + 1, data + size);
    }
    TFile::AddMemoryFile(str("user:fuzz.dat"), file.data(), static_cast<unsigned int>(file.size()));
    TPrefs prefs(false, str(kKey), str("user:fuzz.dat"), str("fuzz"));
    TFile::AddMemoryFile(str("user:fuzz.dat"), nullptr, 0);
    if (prefs.IsDamaged())
        return 0;
    TPrefs::TBytes chunks = prefs.BuildFile();
    TPrefs again(false, str(kKey), str("user:fuzz2.dat"), str("fuzz"));
    if (!again.LoadChunks(chunks.data(), chunks.size(), true) || again.BuildFile() != chunks)
        std::abort();
    return 0;
}
