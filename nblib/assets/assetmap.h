// TAssetMap: a small per-owner collection of loaded assets, addressed by the
// names scripts and data use (often without an extension, with options
// after a "?"). The map finds the file, tells its kind from the extension,
// loads it through that kind's loader or picks up an instance already
// loaded elsewhere, and holds it as long as the map lives.
#pragma once

#include <map>
#include <memory>

#include "nblib/assets/asset.h"
#include "nblib/base/str.h"

class TTexture;

// The kinds of asset a map loads, told by the file's extension.
enum EAssetKind {
    kAssetTexture,         // jpg, png, jp2
    kAssetAnimatedTexture, // xml, anm
    kAssetSound,           // ogg, spx
    kAssetScript,          // lua
    kAssetModel,           // mesh
    kAssetKindCount,
};

// How one kind is loaded. The subsystem that owns the kind installs its
// loader (TAssetMap::SetLoader) when it joins the program; a kind without
// one loads nothing.
struct TAssetLoader {
    intptr_t classId = 0; // the kind's class id: a registry hit must be of it
    std::shared_ptr<TAsset> (*load)(str const& nameWithOptions) = nullptr;
};

class TAssetMap {
public:
    TAssetMap() = default;
    virtual ~TAssetMap() = default;

    static void SetLoader(EAssetKind kind, TAssetLoader loader);

    // Stores the given asset under the name, or (asset empty) finds, loads
    // and stores the named one; quiet keeps it from writing its messages.
    void AddAsset(str name, std::shared_ptr<TAsset> asset, bool quiet);
    // True when a file stands for the name (itself or with a standard
    // extension); its options ("?...") aside.
    static bool Exists(str name);
    // True when the map holds a non-empty asset under the name.
    bool QueryAsset(str name);
    // The held asset of that name as a texture; with auto-load on, a name
    // not held is loaded first. Empty (with a message when nothing is held).
    template <class T = TTexture> std::shared_ptr<T> GetTexture(str name) {
        return nbAssetCast<T>(GetTextureAsset(name));
    }
    void SetAutoLoad(bool autoLoad) { mAutoLoad = autoLoad; }

    // The asset-manager key of a sound: "%s;%d;%d" with the name, 0 and the
    // group from a "group=" option (0 without one).
    static str SoundHandle(str name, str options);

private:
    std::shared_ptr<TAsset> GetTextureAsset(str name);

    std::map<str, std::shared_ptr<TAsset>> mAssets;
    bool mAutoLoad = false;
};
