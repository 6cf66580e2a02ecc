#include "platform/plat_sound.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Sound : ::testing::Test {
    void SetUp() override {
        // Set before the first sound call, because SDL picks its driver when audio is initialised.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!platSoundAvailable()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    }
    void TearDown() override { platSoundShutdown(); }
};

TEST_F(Sound, MemorySoundIsDroppedWhileAnotherPlays) {
    std::vector<unsigned char> a = wavTone(800, 440), b = wavTone(800, 660);
    EXPECT_EQ(platSoundPlayMemory(a.data(), (int)a.size()), 1);
    EXPECT_EQ(platSoundIsPlaying(), 1);
    EXPECT_EQ(platSoundPlayMemory(b.data(), (int)b.size()), 0);
    EXPECT_EQ(platSoundLastStart().image, a.data()) << "the dropped sound did not start";
    platSoundStop();
    EXPECT_EQ(platSoundIsPlaying(), 0);
    EXPECT_EQ(platSoundPlayMemory(b.data(), (int)b.size()), 1);
}

TEST_F(Sound, FileSoundReplacesWhatPlays) {
    TestDir dir;
    writeBytes(dir.at("done.wav"), wavTone(800, 880));
    std::vector<unsigned char> a = wavTone(800, 440);
    ASSERT_EQ(platSoundPlayMemory(a.data(), (int)a.size()), 1);
    EXPECT_EQ(platSoundPlayFile(dir.at("done.wav").c_str()), 1);
    EXPECT_EQ(platSoundIsPlaying(), 1);
    EXPECT_EQ(platSoundLastStart().image, nullptr) << "a sound by name has no image";
    EXPECT_EQ(platSoundPlayFile(dir.at("missing.wav").c_str()), 0);
    EXPECT_EQ(platSoundIsPlaying(), 0) << "a missing file still stops what played";
}

TEST_F(Sound, GarbageIsRefused) {
    // Begins with a genuine "RIFF" tag, so checking the first four bytes alone would not be enough
    // to refuse it.
    const char junk[] = "RIFF not really a wave file at all";
    EXPECT_EQ(platSoundPlayMemory(junk, (int)sizeof junk), 0);
    EXPECT_EQ(platSoundPlayMemory(nullptr, 10), 0);
    EXPECT_EQ(platSoundPlayFile(nullptr), 0);
}

TEST(SoundDevice, NoDeviceMeansSilenceNotFailure) {
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
            std::vector<unsigned char> a = wavTone(100, 440);
            int played = platSoundPlayMemory(a.data(), (int)a.size());
            int again = platSoundPlayFile("whatever.wav");
            platSoundStop();
            exit(played == 0 && again == 0 && !platSoundIsPlaying() && !platSoundAvailable() ? 0
                                                                                             : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Whatever the sound driver finds or misses, it says nothing on the console:
// ALSA without a sound card would print its own errors to standard error.
// The child writes both streams to a file and fails when the file is not
// empty. On a machine with a sound card this passes trivially.
TEST(SoundDevice, OpeningTheDeviceKeepsTheConsoleClean) {
    TestDir dir;
    std::string log = dir.at("console.txt");
    auto open = [&] {
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        FILE *f = fopen(log.c_str(), "w");
        if (!f) exit(2);
        dup2(fileno(f), 1);
        dup2(fileno(f), 2);
        std::vector<unsigned char> a = wavTone(100, 440);
        platSoundPlayMemory(a.data(), (int)a.size());
        platSoundPlayFile("whatever.wav");
        platSoundShutdown();
        fflush(stdout);
        fflush(stderr);
        exit(0);
    };
    EXPECT_EXIT(open(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readText(log), "");
}

// A sound's name that is a FIFO or a device plays nothing and returns at
// once; the alarm ends a player that waits, so the case fails, not hangs.
TEST(SoundFile, OnlyARegularFilePlays) {
    TestDir dir;
    writeBytes(dir.at("real.wav"), wavTone(100, 440));
    ASSERT_EQ(mkfifo(dir.at("fifo.wav").c_str(), 0644), 0);
    // Reading /dev/zero never reaches an end, and opening a FIFO that has no writer normally
    // blocks; both would hang a player that simply opens and reads.
    ASSERT_EQ(symlink("/dev/zero", dir.at("zero.wav").c_str()), 0);
    ASSERT_EQ(symlink(dir.at("real.wav").c_str(), dir.at("link.wav").c_str()), 0);
    makeDirs(dir.at("folder.wav"));
    auto play = [&] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!platSoundAvailable()) exit(0); // nothing to tell without a device
        alarm(5);
        // Each wrong answer sets its own bit, so the exit code names the failures: 5 means that
        // the FIFO (1) and the folder (4) were played. The link to a regular file is the one that
        // must play.
        int wrong = 0;
        if (platSoundPlayFile(dir.at("fifo.wav").c_str())) wrong |= 1;
        if (platSoundPlayFile(dir.at("zero.wav").c_str())) wrong |= 2;
        if (platSoundPlayFile(dir.at("folder.wav").c_str())) wrong |= 4;
        if (!platSoundPlayFile(dir.at("link.wav").c_str())) wrong |= 8;
        exit(wrong);
    };
    EXPECT_EXIT(play(), ::testing::ExitedWithCode(0), "");
}

} // namespace
