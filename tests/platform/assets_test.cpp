// Assets shared by weak reference, and asset maps over the resource table
// with stand-in kinds (the real textures, sounds, models and scripts live
// in higher layers and install their loaders the same way).
#include "nblib/assets/assetmanager.h"
#include "nblib/assets/assetmap.h"
#include "nblib/files/file.h"

#include "platform_fakes.h"

using namespace platformtest;

namespace {

// The number of CountedAsset objects now alive. It rises in the constructor and falls in the
// destructor.
int gAlive = 0;

class CountedAsset : public TAsset {
public:
    CountedAsset() { ++gAlive; }
    ~CountedAsset() override { --gAlive; }
};

class FakeTexture : public CountedAsset {
public:
    // The address of each class's own ClassId function gives it a distinct id.
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&FakeTexture::ClassId); }
    char const* GetTypeName() const override { return "FakeTexture"; }
    // A kind matches its own id and then defers to its base, so FakeAnimated is also a FakeTexture
    // and a TAsset.
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
    std::string name;
};

class FakeAnimated : public FakeTexture {
public:
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&FakeAnimated::ClassId); }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || FakeTexture::IsKindOf(id); }
};

class FakeSound : public CountedAsset {
public:
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&FakeSound::ClassId); }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
    std::string name;
};

// One line per loader call, recording the kind and the exact name the loader was given.
std::vector<std::string> gLoads;

std::shared_ptr<TAsset> LoadTexture(str const& name) {
    gLoads.push_back(std::string("texture ") + name.c_str());
    auto t = std::make_shared<FakeTexture>();
    t->name = name.c_str();
    return t;
}

std::shared_ptr<TAsset> LoadAnimated(str const& name) {
    gLoads.push_back(std::string("animated ") + name.c_str());
    return std::make_shared<FakeAnimated>();
}

std::shared_ptr<TAsset> LoadSound(str const& name) {
    gLoads.push_back(std::string("sound ") + name.c_str());
    auto s = std::make_shared<FakeSound>();
    s->name = name.c_str();
    return s;
}

// Stands for a loader that fails: it logs the attempt and returns no asset.
std::shared_ptr<TAsset> LoadNothing(str const& name) {
    gLoads.push_back(std::string("failed ") + name.c_str());
    return nullptr;
}

class AssetMaps : public ::testing::Test {
protected:
    void SetUp() override {
        gLoads.clear();
        // Each kind gets a loader together with the class id of what it makes. Models fail on
        // purpose through LoadNothing.
        TAssetMap::SetLoader(kAssetTexture, {FakeTexture::ClassId(), &LoadTexture});
        TAssetMap::SetLoader(kAssetAnimatedTexture, {FakeAnimated::ClassId(), &LoadAnimated});
        TAssetMap::SetLoader(kAssetSound, {FakeSound::ClassId(), &LoadSound});
        TAssetMap::SetLoader(kAssetModel, {FakeSound::ClassId(), &LoadNothing});
        for (char const* name : {"ui/bg.png", "ui/bg.xml", "ui/panel.png", "ui/up.PNG", "audio/7.ogg",
                                 "dir.v2/plain", "models/ship.mesh"})
            folders.WriteAsset(name, "x");
        // The work directory must be set before the scan, so that the written files enter the
        // resource table.
        TFile::mWorkDir = TDataFolders::FindWorkDir();
        TFile::ScanForResources();
    }
    void TearDown() override {
        // Every kind's loader is cleared so that no test sees loaders from the one before.
        for (int k = 0; k < kAssetKindCount; ++k)
            TAssetMap::SetLoader(EAssetKind(k), {});
        TFile::ShutDownFileSystem();
        TFile::mWorkDir = str();
    }

    // Captures stderr around AddAsset and returns it, so the caller can check what AddAsset
    // reports.
    std::string AddQuietly(TAssetMap& map, char const* name, bool quiet = false) {
        testing::internal::CaptureStderr();
        map.AddAsset(str(name), nullptr, quiet);
        return testing::internal::GetCapturedStderr();
    }

    TempFolders folders;
    // A manager lives for every fixture test, so maps register loaded assets in it.
    TAssetManager manager;
};

} // namespace

TEST(Assets, KindsAndCasts) {
    auto plain = std::make_shared<TAsset>();
    EXPECT_STREQ(plain->GetTypeName(), "TAsset");
    EXPECT_TRUE(plain->IsKindOf(TAsset::ClassId()));
    EXPECT_EQ(plain->GetCast<FakeTexture>(), nullptr);

    auto animated = std::make_shared<FakeAnimated>();
    std::shared_ptr<TAsset> asAsset = animated;
    EXPECT_TRUE(asAsset->IsKindOf(TAsset::ClassId()));
    // The cast to a base kind shares the same object and its ownership.
    std::shared_ptr<FakeTexture> texture = nbAssetCast<FakeTexture>(asAsset);
    EXPECT_EQ(texture.get(), animated.get());
    // The three owners are animated, asAsset and texture.
    EXPECT_EQ(animated.use_count(), 3);
    EXPECT_EQ(nbAssetCast<FakeSound>(asAsset), nullptr);
    EXPECT_EQ(nbAssetCast<FakeTexture>(nullptr), nullptr);

    // An asset no shared pointer owns cannot hand out shared ownership.
    FakeTexture loose;
    // A stack object is owned by no shared pointer, so GetCast yields null.
    EXPECT_EQ(loose.GetCast<FakeTexture>(), nullptr);
    EXPECT_NE(FakeTexture::ClassId(), FakeAnimated::ClassId());
}

TEST(Assets, ManagerHoldsWeakReferences) {
    EXPECT_EQ(TAssetManager::GetInstance(), nullptr);
    {
        TAssetManager manager;
        EXPECT_EQ(TAssetManager::GetInstance(), &manager);
        EXPECT_EQ(manager.GetAsset(str("never")), nullptr);

        auto a = std::make_shared<FakeTexture>();
        int before = gAlive;
        manager.AddAsset(str("k"), a);
        EXPECT_EQ(manager.GetAsset(str("k")), a);
        EXPECT_EQ(manager.GetAsset(str("K")), nullptr); // keys keep their case

        // Replacing a live entry does not destroy the old asset.
        auto b = std::make_shared<FakeTexture>();
        manager.AddAsset(str("k"), b);
        EXPECT_EQ(manager.GetAsset(str("k")), b);
        // Both a and b are still alive, one more than before.
        EXPECT_EQ(gAlive, before + 1);

        // The last holder going destroys the asset; its entry reads empty.
        b.reset();
        EXPECT_EQ(gAlive, before);
        EXPECT_EQ(manager.GetAsset(str("k")), nullptr);

        manager.AddAsset(str("gone"), a);
        manager.RemoveAsset(str("gone"));
        EXPECT_EQ(manager.GetAsset(str("gone")), nullptr);
    }
    EXPECT_EQ(TAssetManager::GetInstance(), nullptr);
}

TEST_F(AssetMaps, ExtensionOrderAndBackslashes) {
    TAssetMap map;
    // Backslashes become forward slashes before the extensions are tried.
    AddQuietly(map, "ui\\bg");
    // ".xml" comes before ".png" in the list of extensions.
    EXPECT_EQ(gLoads, std::vector<std::string>({"animated ui/bg.xml"}));
    EXPECT_TRUE(map.QueryAsset(str("ui/bg")));
    EXPECT_TRUE(map.QueryAsset(str("ui\\bg")));
    EXPECT_NE(map.GetTexture<FakeTexture>(str("ui/bg")), nullptr); // an animated texture is a texture
}

TEST_F(AssetMaps, SharesWithTheLoadersOwnKeyAndReleasesWithTheLastHolder) {
    int before = gAlive;
    {
        TAssetMap first;
        AddQuietly(first, "ui/panel.png");
        // Loaded textures are registered under their file name plus :tex.
        std::shared_ptr<TAsset> registered = manager.GetAsset(str("ui/panel.png:tex"));
        ASSERT_NE(registered, nullptr);
        // The local reference is dropped so that only the map keeps the asset alive.
        registered.reset();

        TAssetMap second;
        AddQuietly(second, "ui/panel.png");
        EXPECT_EQ(gLoads.size(), 1u); // found in the registry, not loaded again
        EXPECT_EQ(first.GetTexture<FakeTexture>(str("ui/panel.png")),
                  second.GetTexture<FakeTexture>(str("ui/panel.png")));
        // Both maps share a single object.
        EXPECT_EQ(gAlive, before + 1);
    }
    // With both maps gone the last owner is released, and the registry entry reads empty.
    EXPECT_EQ(gAlive, before);
    EXPECT_EQ(manager.GetAsset(str("ui/panel.png:tex")), nullptr);

    // Once the maps are gone the next request loads again.
    TAssetMap third;
    AddQuietly(third, "ui/panel.png");
    EXPECT_EQ(gLoads.size(), 2u);
}

TEST_F(AssetMaps, OptionsReachTheLoaderAndTheKeys) {
    TAssetMap map;
    AddQuietly(map, "audio/7?group=2");
    // The option survives onto the file name the loader sees.
    EXPECT_EQ(gLoads, std::vector<std::string>({"sound audio/7.ogg?group=2"}));
    // Sounds register under name;0;group, the same form SoundHandle builds.
    EXPECT_NE(manager.GetAsset(str("audio/7?group=2;0;2")), nullptr);
    EXPECT_TRUE(map.QueryAsset(str("audio/7?group=2")));

    AddQuietly(map, "ui/panel.png?alpha");
    EXPECT_EQ(gLoads.back(), "texture ui/panel.png?alpha");
    EXPECT_NE(manager.GetAsset(str("ui/panel.png?alpha?alpha:tex")), nullptr);

    AddQuietly(map, "ui/bg.xml");
    EXPECT_NE(manager.GetAsset(str("ui/bg.xml::")), nullptr);

    EXPECT_EQ(TAssetMap::SoundHandle(str("a"), str()), str("a;0;0"));
    // Only group is read from the options. Other parameters like x=1 are ignored.
    EXPECT_EQ(TAssetMap::SoundHandle(str("a"), str("?x=1&group=12")), str("a;0;12"));
}

TEST_F(AssetMaps, RefusalsLeaveTheMapUnchanged) {
    TAssetMap map;
    // An upper-case extension names no kind.
    EXPECT_NE(AddQuietly(map, "ui/up.PNG").find("TAssetMap::AddAsset: Error loading ui/up.PNG"),
              std::string::npos);
    EXPECT_FALSE(map.QueryAsset(str("ui/up.PNG")));
    // A dot in a folder name is taken for the extension of a name without one.
    EXPECT_NE(AddQuietly(map, "dir.v2/plain").find("Error loading dir.v2/plain"), std::string::npos);
    std::string missing = AddQuietly(map, "nothing/here");
    EXPECT_NE(missing.find("Failed to find asset nothing/here with any standard extension"),
              std::string::npos);
    // A loader that fails.
    EXPECT_NE(AddQuietly(map, "models/ship").find("Error loading models/ship.mesh"), std::string::npos);
    EXPECT_FALSE(map.QueryAsset(str("models/ship")));
    // Quiet says nothing.
    EXPECT_EQ(AddQuietly(map, "nothing/here", true), "");
    EXPECT_FALSE(map.QueryAsset(str("nothing/here")));
}

TEST_F(AssetMaps, ReloadingAnEntryKeepsTheOldOneWhenItFails) {
    TAssetMap map;
    AddQuietly(map, "ui/panel.png");
    auto old = map.GetTexture<FakeTexture>(str("ui/panel.png"));
    // The registry entry is removed so that the second AddAsset has to call the now-failing
    // loader.
    TAssetMap::SetLoader(kAssetTexture, {FakeTexture::ClassId(), &LoadNothing});
    manager.RemoveAsset(str("ui/panel.png:tex"));
    AddQuietly(map, "ui/panel.png");
    EXPECT_EQ(map.GetTexture<FakeTexture>(str("ui/panel.png")), old);
}

TEST_F(AssetMaps, GivenAssetIsStoredWithoutAFile) {
    TAssetMap map;
    auto given = std::make_shared<FakeSound>();
    // An asset that is passed in is stored under the slash-normalized name with no loader call.
    map.AddAsset(str("no\\such\\file"), given, false);
    EXPECT_TRUE(map.QueryAsset(str("no/such/file")));
    EXPECT_TRUE(gLoads.empty());
    // It is not registered with the manager.
    EXPECT_EQ(manager.GetAsset(str("no/such/file")), nullptr);
}

TEST_F(AssetMaps, GetTexture) {
    TAssetMap map;
    AddQuietly(map, "audio/7");
    testing::internal::CaptureStderr();
    // A wrong kind yields null without a message.
    EXPECT_EQ(map.GetTexture<FakeTexture>(str("audio/7")), nullptr); // a sound: empty, no message
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    EXPECT_EQ(map.GetTexture<FakeTexture>(str("ui/panel")), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Texture asset not found: ui/panel (auto load set to false)\n");

    // With auto load on, a missing entry is loaded on demand through the extension list.
    map.SetAutoLoad(true);
    auto loaded = map.GetTexture<FakeTexture>(str("ui/panel"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name, "ui/panel.png");
}
