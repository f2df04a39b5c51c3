// The one place that sees the build's encryption key.
#include "game/gamekey.h"
#include "game/gamemain.h"
#include "nblib/platform/platform.h"

// The key array holds 12 characters plus the terminating null, so a key of any other length fails
// the build.
static_assert(sizeof(EMBERWICK_ENCRYPTION_KEY) == 13, "the encryption key is 12 characters");

// Runs before the engine starts, as main calls it, so these values are in place when the engine
// reads its configuration.
void KelvaneInit()
{
    TPlatform::SetConfig(str(TPlatform::kGameName), str("Emberwick"));
    TPlatform::SetConfig(str(TPlatform::kPublisherName), str("Quillfen"));
    TPlatform::SetConfig(str(TPlatform::kEncryptionKey), str(EMBERWICK_ENCRYPTION_KEY));
    TPlatform::SetConfig(str(TPlatform::kAutoMergeMask), str("1"));
    TPlatform::SetConfig(str(TConfig::kBrokenIndexedVerts), str("1"));
}
