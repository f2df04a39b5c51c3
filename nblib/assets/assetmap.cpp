/*
 * Turns asset names into loaded objects. A name's backslashes become slashes and its "?" options
 * are split off. The file is then found as named or with a standard extension, and that extension
 * picks a kind. The kind's loader comes from a table shared by all maps and filled through
 * SetLoader; it loads the file unless the asset manager already holds a matching object under the
 * kind's alias key. The result is registered with the manager under that alias and held by the map
 * under the slashed name.
 */
#include "nblib/assets/assetmap.h"

#include "nblib/assets/assetmanager.h"
#include "nblib/base/debug.h"
#include "nblib/files/file.h"

namespace {

// Indexed by EAssetKind; an entry left at its default has no load function, so its kind loads
// nothing.
TAssetLoader gLoaders[kAssetKindCount];

// Tried in this order when a name has no file of its own.
char const* const kExtensions[] = {".xml", ".anm", ".jpg", ".jp2", ".png", ".spx", ".ogg", ".mesh", ".lua"};

// Keys are stored slashed, so "a\b" and "a/b" reach the same entry.
str Slashed(str name) {
    name.replace(str("\\"), str("/"), str::kAll);
    return name;
}

// The file a name stands for: itself, else with the first standard
// extension that names a file; empty when there is none.
str Resolve(str const& base) {
    // The name as given wins; e.g. "ui/btn" with no such file resolves to "ui/btn.png" only when
    // none of the .xml, .anm, .jpg or .jp2 forms exists.
    if (TFile::Exists(base)) return base;
    for (char const* ext : kExtensions) {
        if (TFile::Exists(base + str(ext))) return base + str(ext);
    }
    return str();
}

// The kind an extension names (exact, case-sensitive), or kAssetKindCount.
EAssetKind KindOf(str const& ext) {
    if (ext == str("jpg") || ext == str("png") || ext == str("jp2")) return kAssetTexture;
    if (ext == str("xml") || ext == str("anm")) return kAssetAnimatedTexture;
    if (ext == str("ogg") || ext == str("spx")) return kAssetSound;
    if (ext == str("lua")) return kAssetScript;
    if (ext == str("mesh")) return kAssetModel;
    return kAssetKindCount;
}

// The key under which the kind's own loader registers the same resource,
// so that a map and the loader share one object.
str AliasKey(EAssetKind kind, str const& name, str const& options) {
    switch (kind) {
    case kAssetTexture:
        return name + options + str(":tex");
    case kAssetAnimatedTexture:
        return name + options + str("::");
    case kAssetSound:
        return TAssetMap::SoundHandle(name, options);
    default:
        return name;
    }
}

} // namespace

void TAssetMap::SetLoader(EAssetKind kind, TAssetLoader loader) {
    if (kind >= 0 && kind < kAssetKindCount) gLoaders[kind] = loader;
}

str TAssetMap::SoundHandle(str name, str options) {
    int group = 0;
    // e.g. options "?group=3" give at 1, the text after it "3", and for name "snd" the handle
    // "snd;0;3".
    unsigned int at = options.find(str("group="));
    if (at != str::npos) group = options.substr(at + 6).to_int();
    return str::getFormatted("%s;%d;%d", name.c_str(), 0, group);
}

void TAssetMap::AddAsset(str name, std::shared_ptr<TAsset> asset, bool quiet) {
    str key = Slashed(name);
    // A given asset is stored as is, with no kind check and no registration with the manager.
    if (asset) {
        mAssets[key] = asset;
        return;
    }

    unsigned int question = key.find('?');
    // Options keep their leading "?", so loader and alias see "?group=2", not "group=2".
    str options = question == str::npos ? str() : key.substr(question);
    str base = question == str::npos ? key : key.substr(0, static_cast<int>(question));

    str resolved = Resolve(base);
    if (resolved.length() == 0) {
        if (!quiet)
            WriteDbg("TAssetMap::AddAsset: Failed to find asset %s with any standard extension "
                     "(jpg/jp2/png/anm/xml/ogg/mesh)",
                     key.c_str());
        return;
    }

    // The extension comes from the resolved file, so a name given without one still gets a kind.
    unsigned int dot = resolved.find('.', str::kBackward);
    str ext = dot == str::npos ? str() : resolved.substr(dot + 1);
    // Options are appended only after the extension is taken, so a dot inside them cannot change
    // the kind.
    resolved += options;

    EAssetKind kind = KindOf(ext);
    if (kind == kAssetKindCount) {
        if (!quiet) WriteDbg("TAssetMap::AddAsset: Error loading %s", resolved.c_str());
        return;
    }

    TAssetLoader const& loader = gLoaders[kind];
    // The alias is built from the name as asked for, not from the resolved file name.
    str alias = AliasKey(kind, key, options);
    TAssetManager* manager = TAssetManager::GetInstance();
    std::shared_ptr<TAsset> found = manager ? manager->GetAsset(alias) : nullptr;
    // A registry hit under the same alias is used only if it is of the loader's class; otherwise
    // the file is loaded afresh.
    if (found && !found->IsKindOf(loader.classId)) found = nullptr;
    if (!found && loader.load) found = loader.load(resolved);
    if (!found) {
        if (!quiet) WriteDbg("TAssetMap::AddAsset: Error loading %s", resolved.c_str());
        return;
    }
    // Registering each result lets the next map asking for this name share the object; the manager
    // holds it weakly, so this map's entry is what keeps it alive.
    if (manager) manager->AddAsset(alias, found);
    mAssets[key] = found;
}

bool TAssetMap::Exists(str name) {
    str key = Slashed(name);
    unsigned int question = key.find('?');
    return Resolve(question == str::npos ? key : key.substr(0, static_cast<int>(question))).length() > 0;
}

bool TAssetMap::QueryAsset(str name) {
    auto it = mAssets.find(Slashed(name));
    // An entry holding an empty pointer counts as absent.
    return it != mAssets.end() && it->second;
}

std::shared_ptr<TAsset> TAssetMap::GetTextureAsset(str name) {
    str key = Slashed(name);
    auto it = mAssets.find(key);
    if (it != mAssets.end() && it->second) return it->second;
    // AddAsset gets the unslashed name and slashes it itself; a failed load stores nothing, so the
    // second lookup then finds no entry.
    if (mAutoLoad) {
        // A failure is reported by AddAsset, with the file's name.
        AddAsset(name, nullptr, false);
        it = mAssets.find(key);
        return it != mAssets.end() ? it->second : nullptr;
    }
    WriteDbg("Texture asset not found: %s (auto load set to %s)", name.c_str(), mAutoLoad ? "true" : "false");
    return nullptr;
}
