// TAssetManager: the engine-wide registry that lets a second request for a
// resource find the object already loaded. It maps a key to a weak
// reference, so it never keeps an asset alive by itself.
#pragma once

#include <map>
#include <memory>

#include "nblib/assets/asset.h"
#include "nblib/base/str.h"

class TAssetManager {
public:
    // The platform data makes the one registry at start-up; it is the
    // instance from then until it is destroyed.
    TAssetManager();
    virtual ~TAssetManager();
    TAssetManager(TAssetManager const&) = delete;
    TAssetManager& operator=(TAssetManager const&) = delete;

    // Null while no platform object exists.
    static TAssetManager* GetInstance() { return mInstance; }

    // Replaces whatever entry the key had.
    void AddAsset(str key, std::shared_ptr<TAsset> asset);
    // A new owning reference while the key's asset lives; empty otherwise.
    std::shared_ptr<TAsset> GetAsset(str key);
    void RemoveAsset(str key);

private:
    static TAssetManager* mInstance;
    std::map<str, std::weak_ptr<TAsset>> mAssets;
};
