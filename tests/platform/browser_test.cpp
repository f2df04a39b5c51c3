/*
 * Checks which addresses the browser opener accepts and how it starts an external program. The
 * first test runs nbIsBrowsableUrl over a table of accepted and refused addresses. The fixture
 * writes a shell script into a fresh temporary folder, and that script prints each argument it
 * receives on its own line into a file, so the launch tests can read back exactly what the opener
 * passed.
 */
#include "nblib/platform/browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(Browser, OnlyWebAndMailAddresses) {
    struct Case {
        char const* url;
        bool ok;
    } cases[] = {
        {"http://example.org/", true},
        {"https://example.org/a?b=c&d", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:someone@example.org", true},
        {"http:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"/usr/bin/xterm", false},
        {"", false},
        {nullptr, false},
    };
    for (Case const& c : cases) {
        // SCOPED_TRACE needs a real string, so the null case is labelled by hand.
        SCOPED_TRACE(c.url ? c.url : "(null)");
        EXPECT_EQ(nbIsBrowsableUrl(c.url), c.ok);
    }
}

// The opener gets the address as one argument, exactly as given: shell
// characters in it do nothing.
class BrowserLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nbbrowserXXXXXX";
        dir = mkdtemp(pattern);
        script = dir / "opener";
        out = dir / "args";
        // The script writes to a .tmp file and then renames it, so WaitForArgs never sees a
        // half-written args file.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                              << out.string() << ".tmp\"\nmv \"" << out.string() << ".tmp\" \""
                              << out.string() << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string WaitForArgs() {
        // Polls up to 500 times at 10 ms each, about five seconds, since the script may still be
        // running when the launch call returns; if the file never appears, the read gives an empty
        // string.
        for (int i = 0; i < 500 && !fs::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir, script, out;
};

TEST_F(BrowserLaunch, AddressIsOneArgumentNeverAShellCommand) {
    fs::path marker = dir / "marker";
    std::string url =
        "https://example.org/?q=$(touch " + marker.string() + ");`touch " + marker.string() + "` x";
    ASSERT_TRUE(nbLaunchWith(script.c_str(), url.c_str()));
    EXPECT_EQ(WaitForArgs(), url + "\n");
    // The marker's absence shows that neither the $( ) form nor the backtick form was run by a
    // shell.
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(BrowserLaunch, RefusedAddressStartsNothing) {
    EXPECT_FALSE(nbLaunchWith(script.c_str(), "file:///etc/passwd"));
    // The pause gives a script started in error time to write its file before absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(BrowserLaunch, MissingProgramIsReported) {
    EXPECT_FALSE(nbLaunchWith((dir / "no-such-opener").c_str(), "http://example.org/"));
}
