// TAsset: the base of every loaded resource that is worth sharing (textures,
// animated textures, sounds, models, compiled scripts). Assets are always
// owned through shared pointers and destroyed when the last holder lets go.
#pragma once

#include <cstdint>
#include <memory>

class TAsset : public std::enable_shared_from_this<TAsset> {
public:
    virtual ~TAsset() = default;

    // Unique per class: the address of the class's own ClassId function.
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TAsset::ClassId); }

    virtual char const* GetTypeName() const { return "TAsset"; }
    // True for this class's id and those of its bases; each subclass accepts
    // its own id and otherwise asks its base.
    virtual bool IsKindOf(intptr_t id) const { return id == ClassId(); }
    // Give up and rebuild what the asset derived from its source.
    virtual void Release() {}
    virtual void Restore() {}

    // This asset as a T, sharing its ownership; empty when it is not a T, or
    // when no shared pointer owns it.
    template <class T> std::shared_ptr<T> GetCast() {
        if (!IsKindOf(T::ClassId())) return nullptr;
        return std::static_pointer_cast<T>(weak_from_this().lock());
    }
};

// GetCast on a pointer that may be empty.
template <class T> std::shared_ptr<T> nbAssetCast(std::shared_ptr<TAsset> const& asset) {
    return asset ? asset->GetCast<T>() : nullptr;
}
