/*
 * Holds the one registry pointer and a map of weak references; a lookup locks the reference, so an
 * asset freed elsewhere reads as absent.
 */
#include "nblib/assets/assetmanager.h"

TAssetManager* TAssetManager::mInstance = nullptr;

TAssetManager::TAssetManager() {
    mInstance = this;
}

TAssetManager::~TAssetManager() {
    // Only the current instance clears the pointer, so a newer registry survives an older one's
    // destruction.
    if (mInstance == this) mInstance = nullptr;
}

void TAssetManager::AddAsset(str key, std::shared_ptr<TAsset> asset) {
    mAssets[key] = asset;
}

std::shared_ptr<TAsset> TAssetManager::GetAsset(str key) {
    auto it = mAssets.find(key);
    return it == mAssets.end() ? nullptr : it->second.lock();
}

void TAssetManager::RemoveAsset(str key) {
    mAssets.erase(key);
}
