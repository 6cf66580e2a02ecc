#include "platform/plat_web.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts a stand-in opener first on PATH that writes each of its arguments on
// a line of its own.
struct FakeOpener : ::testing::Test {
    TestDir dir;
    std::string oldPath;
    void SetUp() override {
        std::string script = dir.at("xdg-open");
        writeText(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                              dir.at("args.part") + "\"\nmv \"" + dir.at("args.part") + "\" \"" +
                              dir.at("args") + "\"\n");
        chmod(script.c_str(), 0755);
        oldPath = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (dir.path + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }
    std::string waitForArgs() {
        for (int i = 0; i < 500; i++) {
            if (access(dir.at("args").c_str(), F_OK) == 0) return readText(dir.at("args"));
            usleep(10000);
        }
        return "(opener never ran)";
    }
};

TEST_F(FakeOpener, AddressArrivesAsOneArgumentUntouched) {
    const char *address = "https://example.org/a b;echo hacked $(touch pwned) 'q'";
    ASSERT_EQ(platOpenWeb(address), 1);
    EXPECT_EQ(waitForArgs(), std::string(address) + "\n");
    EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(FakeOpener, OptionLikeAndEmptyAddressesAreRefused) {
    EXPECT_EQ(platOpenWeb("--help"), 0);
    EXPECT_EQ(platOpenWeb(""), 0);
    EXPECT_EQ(platOpenWeb(nullptr), 0);
    usleep(100000);
    EXPECT_NE(access(dir.at("args").c_str(), F_OK), 0);
}

TEST(PlatWeb, MissingOpenerIsAFailureNotACrash) {
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(platOpenWeb("https://example.org/"), 0);
    setenv("PATH", oldPath.c_str(), 1);
}

} // namespace
