/*
 * Tests that nbApplySettings reads the settings.xml resource, plain or packed with nbZxmlPack, and
 * copies each direct child of the top-level settings element into TConfig, where Get reads the
 * values back. Each test writes the file with the fixture's Put and then calls
 * TFile::ScanForResources, so the new file is found before the settings are applied. A missing
 * file or a malformed one must return false and leave earlier values alone. A refusal callback can
 * keep chosen keys from being set.
 */
#include "nblib/files/settings.h"

#include "files_fixture.h"
#include "nblib/base/config.h"
#include "nblib/files/zxml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Returns the stored value of key, or the marker "<absent>" when TConfig holds none, so an empty
// value and no value can be told apart.
std::string Get(char const* key) { return TConfig::GetConfig(str(key), str("<absent>")).c_str(); }

class Settings : public FilesTest {};

} // namespace

TEST_F(Settings, EveryChildBecomesAValueInOrder) {
    Put("assets/settings.xml", "<?xml version=\"1.0\"?>\n"
                               "<settings>\n"
                               "  <utf8mode>1</utf8mode>\n"
                               "  <installkey>first</installkey>\n"
                               "  <Vsync>  two   words </Vsync>\n"
                               "  <empty/>\n"
                               "  <installkey>second</installkey>\n"
                               "  <nested><inner>x</inner></nested>\n"
                               "</settings>\n");
    TFile::ScanForResources();
    EXPECT_TRUE(nbApplySettings());
    EXPECT_EQ(Get("utf8mode"), "1");
    // The second installkey element wins, so children are applied in document order and a repeated
    // key is overwritten.
    EXPECT_EQ(Get("installkey"), "second");
    // Surrounding blanks are trimmed and inner runs collapse to one space. Keys match
    // case-sensitively, so "vsync" stays unset.
    EXPECT_EQ(Get("Vsync"), "two words");
    EXPECT_EQ(Get("vsync"), "<absent>");
    EXPECT_EQ(Get("empty"), "");
    // An element that holds only elements gives an empty value, and its own children are not set
    // as keys.
    EXPECT_EQ(Get("nested"), "");
    EXPECT_EQ(Get("inner"), "<absent>");
}

TEST_F(Settings, PackedFileReadsAlike) {
    std::string text = "<settings><gamename>Packed</gamename></settings>";
    std::vector<char> packed;
    ASSERT_TRUE(nbZxmlPack(text.data(), text.size(), &packed));
    Put("assets/settings.xml", std::string(packed.begin(), packed.end()));
    TFile::ScanForResources();
    EXPECT_TRUE(nbApplySettings());
    EXPECT_EQ(Get("gamename"), "Packed");
}

TEST_F(Settings, MissingFileOrElementChangesNothing) {
    // "keep" is set first so that each failing case can be checked to leave it as it was.
    TConfig::SetConfig(str("keep"), str("me"));
    struct Case {
        char const* what;
        char const* text; // null: no file
    } const cases[] = {
        {"no file", nullptr},
        {"no settings element", "<config><keep>changed</keep></config>"},
        {"settings nested deeper", "<doc><settings><keep>changed</keep></settings></doc>"},
        {"empty file", ""},
        {"damaged container", "ZXML\x05\x00\x00\x00\x05\x00\x00\x00xx"},
    };
    for (auto const& c : cases) {
        // Removing the file gives each case a clean start, and the "no file" case finds nothing.
        remove(Path("assets/settings.xml").c_str());
        if (c.text) Put("assets/settings.xml", c.text);
        TFile::ScanForResources();
        // stderr is captured to keep failure messages out of the output; their text is not checked
        // here.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(nbApplySettings()) << c.what;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(Get("keep"), "me") << c.what;
    }
}

TEST_F(Settings, RefusedKeysAreSkipped) {
    Put("assets/settings.xml", "<settings><secret>s3cr3t-value</secret><open>1</open></settings>");
    TFile::ScanForResources();
    auto refuse = [](str key) { return key == str("secret"); };
    testing::internal::CaptureStderr();
    // Still returns true: only the refused child is skipped, and the rest are applied.
    EXPECT_TRUE(nbApplySettings(kSettingsFile, refuse));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Get("secret"), "<absent>");
    EXPECT_EQ(Get("open"), "1");
    // The message must name the refused key but never contain its value.
    EXPECT_NE(err.find("'secret' cannot be set"), std::string::npos) << err;
    EXPECT_EQ(err.find("s3cr3t-value"), std::string::npos); // values are never written out
}
