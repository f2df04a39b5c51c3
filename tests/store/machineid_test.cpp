/*
 * Checks how a machine identity is derived from a fake sys tree kept under a temporary folder. The
 * first physical network interface by name with a usable six-byte address gives a 64-bit
 * fingerprint, and its two 32-bit words lead each GUID. A computer id string is derived from that
 * fingerprint, and a fixed failure fingerprint stands in when no interface qualifies. The
 * FakeMachine fixture points the lookup at its tree with nbSetMachineIdRoot and clears it
 * afterwards. The later tests check that a cheat code enciphered from this machine's id turns
 * cheat mode on, and that protected configuration keys are kept from scripts and the settings
 * file.
 */
#include "nblib/store/machineid.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A fake sys tree with network interfaces: physical ones have a device entry.
class FakeMachine : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so parallel runs and successive
        // tests do not share a tree; any leftover from an earlier run is removed first.
        root = fs::temp_directory_path() / ("nb_machineid_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "sys/class/net");
        // Only the sys part is handed over, so fingerprint calls in the test read class/net
        // beneath this tree.
        nbSetMachineIdRoot((root / "sys").c_str());
    }
    void TearDown() override {
        // Passing null undoes the redirection, so the MachineId tests that ask about the real
        // machine do not read a deleted folder.
        nbSetMachineIdRoot(nullptr);
        fs::remove_all(root);
    }
    // Creates one interface folder, where a device subfolder marks it physical and a null address
    // leaves out the address file altogether. The address text is written exactly as given,
    // newline included, so tests can feed malformed content.
    void Interface(std::string const& name, char const* address, bool physical = true) {
        fs::path const folder = root / "sys/class/net" / name;
        fs::create_directories(folder);
        if (physical) fs::create_directories(folder / "device");
        if (address) std::ofstream(folder / "address") << address;
    }
    // Empties the interface list but keeps the net folder, so each table case starts with no
    // interfaces.
    void Clear() {
        fs::remove_all(root / "sys/class/net");
        fs::create_directories(root / "sys/class/net");
    }
    // Reads the fingerprint afresh on each call, so it reflects the tree as it is now, and returns
    // the requested 32-bit word; a false return is recorded as a failure, but the word is still
    // returned.
    std::uint32_t Word(int word) {
        long long fingerprint = 0;
        EXPECT_TRUE(GetHardwareFingerprint(fingerprint));
        return nbFingerprintWord(fingerprint, word);
    }
    fs::path root;
};

} // namespace

TEST_F(FakeMachine, PrimaryInterfaceGivesFingerprintWordsAndGuidPrefix) {
    Interface("eth0", "00:1a:2b:3c:4d:5e\n");

    long long fingerprint = 0;
    EXPECT_TRUE(GetHardwareFingerprint(fingerprint));
    // Word 0 packs the first four address bytes with byte 0 lowest, so 00,1a,2b,3c gives
    // 0x3C2B1A00; word 1 holds bytes 4 and 5 the same way, so 4d,5e gives 0x00005E4D.
    EXPECT_EQ(nbFingerprintWord(fingerprint, 0), 0x3C2B1A00u);
    EXPECT_EQ(nbFingerprintWord(fingerprint, 1), 0x00005E4Du);

    str guid = nbGenerateGUIDStr();
    ASSERT_EQ(guid.length(), 32u);
    // The GUID text begins with the two fingerprint words as eight lower-case hex digits each,
    // word 0 first: 3c2b1a00, then 00005e4d.
    EXPECT_EQ(std::string(guid.c_str()).substr(0, 16), "3c2b1a0000005e4d");
    for (unsigned int i = 0; i < guid.length(); ++i)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(guid[i])) && !std::isupper(guid[i])) << guid.c_str();
}

// The identity stays the same whichever network the machine is on: no
// routing table is read, and the first physical interface by name wins.
TEST_F(FakeMachine, FirstPhysicalInterfaceByNameWinsWhateverTheRoutes) {
    Interface("wlp2s0", "aa:aa:aa:aa:aa:aa\n");
    Interface("enp0s31f6", "02:00:00:00:00:01\n");
    Interface("docker0", "01:01:01:01:01:01\n", false);  // virtual: skipped
    Interface("br-lan", "03:03:03:03:03:03\n", false);
    Interface("lo", "00:00:00:00:00:00\n", false);
    Interface("eno0", "00:00:00:00:00:00\n");           // no address: skipped
    Interface("eno1", nullptr);                          // no address file: skipped
    // Names sort as br-lan, docker0, eno0, eno1, enp0s31f6, lo, wlp2s0. The virtual ones are
    // skipped, eno0 has an all-zero address and eno1 has no address file, so enp0s31f6 is the
    // first that qualifies.
    str const id = nbGetComputerId();
    // From 02:00:00:00:00:01, word 0 is bytes 02,00,00,00 with byte 0 lowest, which is 0x00000002;
    // word 1 is bytes 00,01, which is 0x00000100.
    EXPECT_EQ(Word(0), 0x00000002u);
    EXPECT_EQ(Word(1), 0x00000100u);
    EXPECT_EQ(nbGetComputerId(), id);

    // Offline or on another link the kernel's route table changes; nothing
    // here reads it, so the answer stays. A second physical interface that
    // sorts later changes nothing either.
    Interface("wwan0", "04:04:04:04:04:04\n");
    EXPECT_EQ(nbGetComputerId(), id);
    // The chosen interface gives an id that differs from the failure fingerprint's id.
    EXPECT_NE(id, nbComputerIdFromFingerprint(kFailureFingerprint));
}

TEST_F(FakeMachine, NoUsableInterfaceGivesTheFailureValue) {
    // Each case leaves no qualifying interface. Each must fall back to the same failure
    // fingerprint while GetHardwareFingerprint still reports success.
    struct Case {
        char const* what;
        char const* iface;
        char const* address;
        bool physical;
    } const cases[] = {
        {"no interfaces at all", nullptr, nullptr, true},
        {"only loopback", "lo", "00:00:00:00:00:00\n", true},
        {"only a virtual interface", "veth1234", "00:1a:2b:3c:4d:5e\n", false},
        {"no address file", "eth0", nullptr, true},
        {"empty address", "eth0", "", true},
        {"short address", "eth0", "00:1a:2b\n", true},
        {"all-zero address", "eth0", "00:00:00:00:00:00\n", true},
        {"long address", "ib0", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:5b:c1\n", true},
    };
    for (Case const& c : cases) {
        // Clear runs first so that no interface from the previous case survives; a null name
        // leaves the net folder empty.
        Clear();
        if (c.iface) Interface(c.iface, c.address, c.physical);
        long long fingerprint = 0;
        EXPECT_TRUE(GetHardwareFingerprint(fingerprint)) << c.what;
        EXPECT_EQ(fingerprint, kFailureFingerprint) << c.what;
        // The failure fingerprint's word 0 is 0xDEADBEEF. Both of its words lead the GUID text,
        // and it fixes the computer id too.
        EXPECT_EQ(nbFingerprintWord(fingerprint, 0), 0xDEADBEEFu) << c.what;
        EXPECT_EQ(std::string(nbGenerateGUIDStr().c_str()).substr(0, 16), "deadbeefdeadbeef") << c.what;
        EXPECT_EQ(nbGetComputerId(), nbComputerIdFromFingerprint(kFailureFingerprint)) << c.what;
    }
    // A missing sys tree is a machine without interfaces too.
    fs::remove_all(root / "sys");
    // With the whole sys folder gone, the Word helper still sees success and gets the failure
    // word.
    EXPECT_EQ(Word(0), 0xDEADBEEFu);
}

TEST(MachineId, ComputerIdIsSixteenCharactersFromAtToUnderscoreAndStable) {
    // Two addresses that differ only in their last byte must give different ids. Every
    // fingerprint, including the failure one and zero, must yield sixteen characters in the 32
    // codes from '@' (0x40) to '_' (0x5F), and the same id on each call.
    unsigned char const a[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    unsigned char const b[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5f};
    long long fa = nbFingerprintFromAddress(a);
    long long fb = nbFingerprintFromAddress(b);
    for (long long f : {fa, fb, kFailureFingerprint, 0LL}) {
        str id = nbComputerIdFromFingerprint(f);
        ASSERT_EQ(id.length(), 16u);
        for (unsigned int i = 0; i < 16; ++i) {
            EXPECT_GE(id[i], '@');
            EXPECT_LE(id[i], '_');
        }
        EXPECT_EQ(id, nbComputerIdFromFingerprint(f));
    }
    EXPECT_FALSE(nbComputerIdFromFingerprint(fa) == nbComputerIdFromFingerprint(fb));
    // The real machine: the same id on every call.
    EXPECT_EQ(nbGetComputerId(), nbGetComputerId());
}

TEST(MachineId, GuidsOfOneSecondDifferOnlyInTheirLastWord) {
    // Seeds the C library generator with a fixed value before two GUIDs are made back to back.
    std::srand(1);
    std::uint32_t a[4], b[4];
    nbGenerateGUID(a);
    nbGenerateGUID(b);
    // The first two words match. The third may rise by at most one; the check uses unsigned
    // subtraction, so a decrease wraps to a large value and fails. The fourth word must change.
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_LE(b[2] - a[2], 1u);
    EXPECT_NE(a[3], b[3]);
}

TEST(MachineId, HardwareAddressText) {
    unsigned char address[6];
    // Hex digits of either case are accepted, and so is a trailing newline. The rejected texts
    // below are empty text, five or seven groups, dashes, a non-hex digit and a one-digit last
    // group.
    EXPECT_TRUE(nbParseHardwareAddress("0A:1b:2C:3d:4E:5f\n", address));
    EXPECT_EQ(address[0], 0x0A);
    EXPECT_EQ(address[5], 0x5F);
    for (char const* bad : {"", "0a:1b:2c:3d:4e", "0a:1b:2c:3d:4e:5f:60", "0a-1b-2c-3d-4e-5f", "0g:1b:2c:3d:4e:5f",
                            "0a:1b:2c:3d:4e:5"})
        EXPECT_FALSE(nbParseHardwareAddress(bad, address)) << bad;
}

// ---- Cheat mode: the cheat code deciphers to this machine's computer id. ----

#include "nblib/base/config.h"
#include "nblib/store/cheat.h"
#include "nblib/store/encrypt.h"

#include <vector>

namespace {

// Enciphers the id together with its terminating NUL. The first call passes no buffer to learn the
// output size, and the second fills a buffer of that size; the result is read as text up to its
// NUL.
str CheatCodeFor(str key, str id) {
    TEncrypt cipher(key);
    unsigned int n = cipher.EncryptBinary(id.c_str(), id.length() + 1, nullptr, 0, true);
    std::vector<char> text(n);
    cipher.EncryptBinary(id.c_str(), id.length() + 1, text.data(), n, true);
    return str(text.data());
}

class CheatMode : public ::testing::Test {
protected:
    // Config is cleared before the cheat decrypter is installed, so no key, id or code left by an
    // earlier test affects Mode. TearDown removes the decrypter before clearing again.
    void SetUp() override {
        TConfig::Clear();
        nbInstallCheatMode();
    }
    void TearDown() override {
        TConfig::SetCheatDecrypter(nullptr);
        TConfig::Clear();
    }
    // Returns unset when the cheat mode key is absent, which tells a mode never decided apart from
    // an explicit 0 or 1.
    str Mode() { return TConfig::GetConfig(str(TConfig::kCheatMode), str("unset")); }
};

} // namespace

TEST_F(CheatMode, CodeOfThisMachineTurnsCheatModeOn) {
    str key("Qm9uZXNBbmRT");
    str id = nbGetComputerId();
    // A deciphered code is compared with this configured computer id.
    TConfig::SetConfig(str(TConfig::kComputerId), id);

    // A code without a key changes nothing until the key comes.
    TConfig::SetConfig(str(TConfig::kCheatCode), CheatCodeFor(key, id));
    // While no encryption key is configured, the code is not judged and the mode stays unset;
    // setting the key triggers the check, which stores 1.
    EXPECT_EQ(Mode(), str("unset"));
    TConfig::SetConfig(str(TConfig::kEncryptionKey), key);
    EXPECT_EQ(Mode(), str("1"));
    // The stored code keeps its enciphered form.
    EXPECT_EQ(TConfig::GetConfig(str(TConfig::kCheatCode), str()), CheatCodeFor(key, id));

    // Each of these sets the mode to 0 rather than leaving it unset: a code for another id, a code
    // made with another key, text that is not base64, and a short base64 string.
    for (str code : {CheatCodeFor(key, str("ANOTHERMACHINEID")), CheatCodeFor(str("OtherKey1234"), id),
                     str("not base64 at all"), str("AAAA")}) {
        TConfig::SetConfig(str(TConfig::kCheatCode), code);
        EXPECT_EQ(Mode(), str("0")) << code.c_str();
    }
}

TEST_F(CheatMode, NothingMatchesBeforeTheComputerIdIsKnown) {
    TConfig::SetConfig(str(TConfig::kEncryptionKey), str("Qm9uZXNBbmRT"));
    // No computer id is configured here, so neither garbage nor a code that deciphers to the empty
    // id turns the mode on; both give 0.
    TConfig::SetConfig(str(TConfig::kCheatCode), str("garbage that deciphers to nothing"));
    EXPECT_EQ(Mode(), str("0"));
    TConfig::SetConfig(str(TConfig::kCheatCode), CheatCodeFor(str("Qm9uZXNBbmRT"), str("")));
    EXPECT_EQ(Mode(), str("0"));
}

TEST(ProtectedConfigKeys, SecretsAreHiddenFromScriptsAndSettings) {
    // Only the two secrets are hidden from scripts, and the match is case-sensitive: mixed-case
    // EncryptionKey is not hidden, and neither is the empty name.
    for (char const* key : {"encryptionkey", "cheatcode"}) EXPECT_TRUE(nbConfigKeyHiddenFromScripts(str(key))) << key;
    for (char const* key : {"computerid", "cheatmode", "version", "EncryptionKey", ""})
        EXPECT_FALSE(nbConfigKeyHiddenFromScripts(str(key))) << key;
    // The settings file may not set the encryption key, the mode or the id, while the cheat code
    // itself and ordinary keys pass.
    for (char const* key : {"encryptionkey", "cheatmode", "computerid"})
        EXPECT_TRUE(nbConfigKeyRefusedFromSettings(str(key))) << key;
    for (char const* key : {"cheatcode", "installkey", "utf8mode", "gamename"})
        EXPECT_FALSE(nbConfigKeyRefusedFromSettings(str(key))) << key;
}

#include "nblib/files/file.h"
#include "nblib/files/settings.h"

TEST(ProtectedConfigKeys, SettingsFileCannotSetThem) {
    // The work folder holds assets/settings.xml, which tries to set three refused keys and one
    // allowed key.
    fs::path work = fs::temp_directory_path() / ("nb_settings_" + std::to_string(::getpid()));
    fs::create_directories(work / "assets");
    std::ofstream(work / "assets" / "settings.xml")
        << "<settings><encryptionkey>FromTheFile1</encryptionkey><cheatmode>1</cheatmode>"
           "<computerid>SOMEONEELSESID</computerid><installkey>abc</installkey></settings>";
    TConfig::Clear();
    TConfig::SetConfig(str(TConfig::kEncryptionKey), str("Qm9uZXNBbmRT"));
    TConfig::SetConfig(str(TConfig::kComputerId), str("THISMACHINE"));
    // Settings are found through TFile::mWorkDir, so it points at the temporary folder for this
    // test and is emptied afterwards.
    TFile::mWorkDir = str(work.c_str());
    ::testing::internal::CaptureStderr();
    // The refusal predicate is passed in. Stderr is captured to check that the refused key's value
    // is not echoed.
    EXPECT_TRUE(nbApplySettings(kSettingsFile, &nbConfigKeyRefusedFromSettings));
    std::string err = ::testing::internal::GetCapturedStderr();
    // Refused keys keep the values set above or stay absent, while installkey is taken from the
    // file.
    EXPECT_EQ(TConfig::GetConfig(str(TConfig::kEncryptionKey), str()), str("Qm9uZXNBbmRT"));
    EXPECT_EQ(TConfig::GetConfig(str(TConfig::kComputerId), str()), str("THISMACHINE"));
    EXPECT_EQ(TConfig::GetConfig(str(TConfig::kCheatMode), str("unset")), str("unset"));
    EXPECT_EQ(TConfig::GetConfig(str(TConfig::kInstallKey), str()), str("abc"));
    EXPECT_EQ(err.find("FromTheFile1"), std::string::npos);
    TFile::mWorkDir = str();
    TConfig::Clear();
    fs::remove_all(work);
}
