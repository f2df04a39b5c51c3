// The high-score file: the score store loads any file, then answers its
// questions and writes a document that loads back to the same document.
// An odd first byte takes the rest as the deciphered document and enciphers
// it, so the fuzzer reaches the parse behind the checksum; an even one takes
// the rest as the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "nblib/base/config.h"
#include "nblib/files/file.h"
#include "nblib/store/hiscore.h"

namespace {

const char kKey[] = "Qm9uZXNBbmRT";

str Load(std::vector<unsigned char>& file)
{
    TFile::AddMemoryFile(str(HISCORE_PREF_FILE), file.data(), static_cast<unsigned int>(file.size()));
    TNbHiscores scores(false);
    for (bool local : {true, false}) {
        int count = scores.GetScoreCount(local);
        for (int i = 0; i < count && i < 50; ++i) {
            int rank = 0, score = 0;
            bool isLocal = false;
            char name[32], game[64];
            scores.GetScore(local, i, &rank, name, sizeof name, &isLocal, &score, game, sizeof game);
        }
    }
    for (int i = 0; i < scores.GetNumMedalsEarned() && i < 50; ++i) {
        str name, mode, game;
        TNbHiscores::EMedalType type;
        scores.GetEarnedMedalInfo(i, &name, &type, &mode, &game);
    }
    str document = scores.BuildDocument();
    TFile::AddMemoryFile(str(HISCORE_PREF_FILE), nullptr, 0);
    return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    TConfig::SetConfig(TConfig::kEncryptionKey, str(kKey));
    std::vector<unsigned char> file;
    if (data[0] & 1)
        file = TNbHiscores::EncodeFile(str(kKey), str(reinterpret_cast<char const*>(data) + 1, size - 1));
    else
        file.assign(data + 1, data + size);
    str document = Load(file);

    // What the store writes, it reads back as it wrote it.
    std::vector<unsigned char> again = TNbHiscores::EncodeFile(str(kKey), document);
    if (!(Load(again) == document))
        std::abort();
    return 0;
}
