#include "app/app.h"

#include "platform/plat_sound.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The four effects in an audio folder of the scratch folder, played on SDL's
// dummy device, which runs at real speed without sound hardware.
struct Sounds : ::testing::Test {
    TestDir dir;
    void SetUp() override {
        // SDL reads this variable when it initialises audio, so it is set before the first sound
        // call.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!platSoundAvailable()) GTEST_SKIP() << "no dummy audio driver";
        makeDirs(dir.at("audio"));
        int hz = 300;
        for (const char *name : {"select.wav", "moved.wav", "done.wav", "inplace.wav"})
            writeBytes(dir.at(std::string("audio/") + name), wavTone(700, hz += 100));
        app.appFolder = dir.path.c_str();
    }
    void TearDown() override {
        app.appFolder = ".";
        platSoundStop();
    }
};

TEST_F(Sounds, SelectIsCachedAndDroppedWhileDonePlays) {
    appPlaySound(SOUND_DONE);
    EXPECT_TRUE(platSoundIsPlaying());
    const SoundCache *c = appSoundCacheState();
    ASSERT_NE(c, nullptr);
    int before = c->count;
    EXPECT_EQ(appPlayWav(appAudioPath("select.wav"), 1), 0) << "dropped: done still plays";
    EXPECT_EQ(c->count, before + 1) << "but read into the cache";
    EXPECT_EQ(appPlayWav(appAudioPath("select.wav"), 1), 0);
    EXPECT_EQ(c->count, before + 1) << "a path is cached once";
    appPlaySound(SOUND_INPLACE); // stops what plays and always starts
    EXPECT_TRUE(platSoundIsPlaying());
    appStopSound();
    EXPECT_FALSE(platSoundIsPlaying());
    EXPECT_EQ(appPlayWav(appAudioPath("select.wav"), 1), 1) << "plays from memory when quiet";
}

// Every cached path, the first one too, is found again and plays from its
// bytes in memory; none is read a second time.
TEST_F(Sounds, EachCachedPathPlaysFromItsCopy) {
    for (int e = SOUND_SELECT; e <= SOUND_INPLACE; e++) {
        appStopSound();
        appPlaySound(e);
    }
    const SoundCache *c = appSoundCacheState();
    ASSERT_NE(c, nullptr);
    ASSERT_GT(c->count, 0);
    const int count = c->count;
    for (int i = 0; i < count; i++) {
        appStopSound();
        EXPECT_EQ(appPlayWav(c->paths[i], 1), 1) << c->paths[i];
        EXPECT_EQ(platSoundLastStart().image, c->images[i]) << c->paths[i];
        EXPECT_EQ(c->count, count) << c->paths[i];
    }
}

TEST_F(Sounds, BeyondTwelvePathsPlayByName) {
    for (int i = 0; i < 14; i++)
        writeBytes(dir.at("audio/t" + std::to_string(i) + ".wav"), wavTone(50, 500));
    for (int i = 0; i < 14; i++) {
        appStopSound();
        appPlayWav(appAudioPath(("t" + std::to_string(i) + ".wav").c_str()), 1);
    }
    const SoundCache *c = appSoundCacheState();
    EXPECT_EQ(c->count, APP_SOUND_CACHE_SIZE);
    // A file played by name replaces what plays even while something plays.
    appPlaySound(SOUND_DONE);
    // t13 was asked for after the cache had filled, so it plays by name and returns 1 where a
    // cached path would be dropped.
    EXPECT_EQ(appPlayWav(appAudioPath("t13.wav"), 1), 1);
    EXPECT_EQ(appPlayWav(appAudioPath("missing.wav"), 1), 0);
    int counts[4];
    // The effect value is the index, so SOUND_SELECT to SOUND_INPLACE must lie within 0 to 3.
    for (int e = SOUND_SELECT; e <= SOUND_INPLACE; e++) counts[e] = appSoundCount(e);
    appPlaySound(99);
    for (int e = SOUND_SELECT; e <= SOUND_INPLACE; e++)
        EXPECT_EQ(appSoundCount(e), counts[e]) << "an unknown effect is no request of effect " << e;
}

} // namespace
