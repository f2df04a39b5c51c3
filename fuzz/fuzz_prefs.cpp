// Feeds arbitrary bytes to the preference loader. Whatever loads must write
// out and read back to the same file.
#include "nblib/store/prefs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // No file behind the name: the store starts empty and loads only the input.
    TPrefs prefs(false, str("Qm9uZXNBbmRT"), str("user:"), str("fuzz"));
    prefs.LoadChunks(data, size, size > 0 && (data[0] & 1));
    TPrefs::TBytes file = prefs.BuildFile();

    // The written file leads with the current key, so adopting it gives the
    // same store again, and ends with the tail that says it is whole.
    TPrefs again(false, str("Qm9uZXNBbmRT"), str("user:"), str("fuzz"));
    bool whole = false;
    if (!again.LoadChunks(file.data(), file.size(), true, &whole) || !whole || again.BuildFile() != file) std::abort();
    return 0;
}
