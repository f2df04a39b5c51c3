#pragma once
// The configuration store: one process-wide map of text values keyed by text
// names. Written by the program before the engine starts, by the command line,
// by settings.xml and by engine code that publishes values for others.

#include <map>

#include "nblib/base/str.h"

class TConfig {
public:
    // The stored value when the key is present (even when it is empty),
    // otherwise the default. A miss does not insert the key.
    static str GetConfig(str key, str defaultValue);
    // Stores the value, replacing an earlier one, then applies the side
    // effects of the few keys that have them (cheat mode, line wrapping).
    static void SetConfig(str key, str value);
    // True when the value, read as a number, is not 0.
    static bool IsEnabled(str key);
    // Empties the store (done when the platform facade goes away).
    static void Clear();

    // Cheat mode needs the cipher, which lives in a higher layer; the layer
    // that owns it installs the decrypter here. Without one, "cheatmode" is
    // left as it is.
    typedef str (*TDecrypter)(str key, str cipherText);
    static void SetCheatDecrypter(TDecrypter decrypter);
    // Called each time "legacylinewrap" is stored, whatever its value.
    typedef void (*TLegacyLineWrapHook)();
    static void SetLegacyLineWrapHook(TLegacyLineWrapHook hook);

    // The key table: the keys that engine code reads by constant.
    static constexpr char const* kGameName = "gamename";
    static constexpr char const* kPublisherName = "publisher";
    static constexpr char const* kGameVersion = "version";
    static constexpr char const* kEncryptionKey = "encryptionkey";
    static constexpr char const* kInstallKey = "installkey";
    static constexpr char const* kCheatCode = "cheatcode";
    static constexpr char const* kCheatMode = "cheatmode";
    static constexpr char const* kComputerId = "computerid";
    static constexpr char const* kUTF8Mode = "utf8mode";
    static constexpr char const* kVantor = "vantor";
    static constexpr char const* kPostMetrics = "postmetrics";
    static constexpr char const* kNBGameHandle = "nbgamehandle";
    static constexpr char const* kSoftwareTextureCulling = "softwaretextureculling";
    static constexpr char const* kKeepOGGUncompressed = "keepogguncompressed";
    static constexpr char const* kVerboseDebug = "verbosedebug";
    static constexpr char const* kOverlayWindowMouseEvents = "overlaymouse";
    static constexpr char const* kAutoMergeMask = "automergemask";
    static constexpr char const* kTextGraphicSpriteRender = "textspriterender";
    static constexpr char const* kVsyncWindowedMode = "vsync";
    static constexpr char const* kAdjustAnimatedParticles = "animatedparticles";
    static constexpr char const* kFixButtonMaskScaling = "fixbuttonmask";
    static constexpr char const* kSpriteAlwaysTestChildren = "hittestchildren";

    // Keys written and read as literals by their users.
    static constexpr char const* kUTF8ModeInit = "utf8modeinit";
    static constexpr char const* kQuendarUnicode = "QuendarUnicode";
    static constexpr char const* kFixDataFolders = "mac_fix_common_and_user_dirs";
    static constexpr char const* kMemoryMax = "memorymax";
    static constexpr char const* kTextureMemoryMax = "texturememorymax";
    static constexpr char const* kStringTest = "stringtest";
    static constexpr char const* kActiveX = "activex";
    static constexpr char const* kBrokenIndexedVerts = "brokenindexedverts";
    static constexpr char const* kLpsOneScript = "lpsonescript";
    static constexpr char const* kLegacyLineWrap = "legacylinewrap";
    static constexpr char const* kCurrentSpriteCount = "current_sprite_count";
    static constexpr char const* kTextureRamAllocated = "texture_ram_allocated";
    static constexpr char const* kMaxTextureRamAllocated = "max_texture_ram_allocated";

private:
    // Made on first use, so values stored by other static initialisers are kept.
    static std::map<str, str>& ConfigMap();
    static void UpdateCheatMode();
};
