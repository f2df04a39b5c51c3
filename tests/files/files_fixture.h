#pragma once
// A temporary working folder with assets, user, common and desktop folders,
// and a clean resource table for every test.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "nblib/base/config.h"
#include "nblib/files/file.h"
#include "nblib/files/flatfile.h"

// Everything left in a stream.
inline std::string DrainStream(FILE* f)
{
    std::string out;
    char buffer[4096];
    size_t got;
    while (f && (got = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, got);
    return out;
}

inline void ResetFileSystem()
{
    TFile::ShutDownFileSystem();
    TFile::mIgnoredFiles.clear();
    TFlatFile::mFlatFiles.clear();
    TFile::mVantor = false;
    TFile::mWorkDir = str();
    TFile::mUserDir = str();
    TFile::mCommonDir = str();
    TFile::mDesktopDir = str();
    TConfig::Clear();
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFileSystem();
        std::string pattern = std::string(P_tmpdir) + "/nbfiles.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        for (char const* sub : {"/assets", "/user", "/common", "/desktop"})
            mkdir((mRoot + sub).c_str(), 0755);
        TFile::mWorkDir = str(mRoot.c_str());
        TFile::mUserDir = str((mRoot + "/user").c_str());
        TFile::mCommonDir = str((mRoot + "/common").c_str());
        TFile::mDesktopDir = str((mRoot + "/desktop").c_str());
    }

    void TearDown() override
    {
        ResetFileSystem();
        nftw(mRoot.c_str(), [](char const* path, struct stat const*, int, struct FTW*) { return remove(path); },
             16, FTW_DEPTH | FTW_PHYS);
    }

    // A file below the working folder, its folders made as needed.
    std::string Put(std::string const& relative, std::string const& bytes)
    {
        std::string path = mRoot + "/" + relative;
        for (size_t slash = path.find('/', mRoot.size() + 1); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0755);
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return path;
    }

    std::string Path(std::string const& relative) const { return mRoot + "/" + relative; }

    static bool IsFile(std::string const& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    static std::string Slurp(std::string const& path)
    {
        FILE* f = fopen(path.c_str(), "rb");
        std::string out = DrainStream(f);
        if (f)
            fclose(f);
        return out;
    }

    // Everything a resource yields through nb_read in the given mode.
    static std::string ReadResource(char const* name, int mode)
    {
        TFile* f = nb_open(name, mode);
        if (!f)
            return "<missing>";
        std::string out;
        char buffer[7];  // small, so reads cross member boundaries
        unsigned long got;
        while ((got = nb_read(f, buffer, sizeof buffer)) > 0)
            out.append(buffer, got);
        nb_close(f);
        return out;
    }

    // Makes an archive in the assets folder from (name, bytes) pairs, through
    // the same writer the nbpack tool uses.
    void Pack(std::string const& archive, std::vector<std::pair<std::string, std::string>> const& members)
    {
        std::vector<TFlatFileSource> sources;
        int n = 0;
        for (auto const& m : members) {
            std::string source = Put("src/" + std::to_string(n++), m.second);
            sources.push_back(TFlatFileSource{str(m.first.c_str()), str(source.c_str())});
        }
        str error;
        ASSERT_TRUE(nbWriteFlatFile(str(Path("assets/" + archive).c_str()), sources, &error)) << error.c_str();
    }

    std::string mRoot;
};

// Raw archive bytes, written field by field, for archives the writer would
// never make (unsafe names, bad offsets, truncation).
struct RawArchive {
    std::string bytes = std::string("NBPK", 4);

    RawArchive& Int32(long v)
    {
        uint32_t u = uint32_t(int32_t(v));
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char(u >> (8 * i)));
        return *this;
    }
    RawArchive& Entry(std::string const& name, long offset, long size)
    {
        bytes.push_back(char(name.size()));
        bytes += name;
        return Int32(offset).Int32(size);
    }
    RawArchive& Data(std::string const& d)
    {
        bytes += d;
        return *this;
    }
};
