// A fresh user folder and working folder per test, an encryption key in the
// configuration, and small file helpers. Shared by the store's suites.
#pragma once

#include "nblib/base/config.h"
#include "nblib/files/file.h"
#include "nblib/store/atomic_save.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <ostream>

// Readable failure messages for the engine string.
inline void PrintTo(str const& text, std::ostream* os) { *os << '"' << text.c_str() << '"'; }

namespace storetest {

namespace fs = std::filesystem;
typedef std::vector<unsigned char> Bytes;

constexpr char kKey[] = "Qm9uZXNBbmRT";

inline Bytes ReadFile(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(fs::path const& path, Bytes const& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(fs::path const& path, std::string const& text) {
    WriteFile(path, Bytes(text.begin(), text.end()));
}

// Runs a tool of build/bin (its name and arguments), with the key in its
// environment unless told otherwise; its output and error text. *status is
// the exit status, -1 when the tool did not end by itself (a crash, an abort).
inline std::string RunTool(std::string const& command, int* status, bool keyInEnvironment = true) {
    if (keyInEnvironment) ::setenv("NB_ENCRYPTIONKEY", kKey, 1);
    std::string out;
    std::FILE* pipe = ::popen((std::string(NB_BIN_DIR) + "/" + command + " 2>&1").c_str(), "r");
    char buffer[4096];
    std::size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int const wait = pipe ? ::pclose(pipe) : -1;
    *status = wait != -1 && WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    ::unsetenv("NB_ENCRYPTIONKEY");
    return out;
}

class UserFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("nb_store_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "user");
        fs::create_directories(root / "work");
        TFile::ShutDownFileSystem();
        TFile::mUserDir = str((root / "user").c_str());
        TFile::mWorkDir = str((root / "work").c_str());
        TConfig::Clear();
        TConfig::SetConfig(str(TConfig::kEncryptionKey), str(kKey));
    }
    void TearDown() override {
        nbSetAtomicSaveFault(kAtomicSaveNormal);
        TFile::ShutDownFileSystem();
        TFile::mUserDir = str();
        TFile::mWorkDir = str();
        TConfig::Clear();
        fs::remove_all(root);
    }
    fs::path User(char const* name) const { return root / "user" / name; }
    // The temporary files of saves left in the user folder.
    std::vector<fs::path> Temporaries() const {
        std::vector<fs::path> found;
        for (auto const& entry : fs::directory_iterator(root / "user")) {
            std::string const name = entry.path().filename().string();
            if (name.size() > 5 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0)
                found.push_back(entry.path());
        }
        return found;
    }
    // "install.txt" as the assets would hold it.
    void InstallFile(std::string const& text) {
        fs::path path = root / "work" / "install.txt";
        WriteText(path, text);
        TFile::mResourceMap[str("install.txt")] = str(path.c_str());
    }
    void NoInstallFile() {
        TFile::mResourceMap.erase(str("install.txt"));
        fs::remove(root / "work" / "install.txt");
    }
    fs::path root;
};

} // namespace storetest
