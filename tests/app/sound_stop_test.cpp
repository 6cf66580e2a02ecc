#include "app/app.h"

#include "platform/plat_sound.h"
#include "platform/plat_time.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

namespace {

const char *const kFiles[4] = {"select.wav", "moved.wav", "done.wav", "inplace.wav"};
const char *const kNames[4] = {"Select", "Moved", "Done", "Inplace"};

// The four effects, each a tone of seconds, so that the one started first
// still plays when the second is asked for; SDL's dummy device plays them
// at real speed without sound hardware. The clock stands still and moves
// only when the test moves it, so a start time tells which request started
// the sound that plays. One folder serves every case: the application
// caches a sound by its path for the rest of the process.
struct SoundPairs : ::testing::TestWithParam<std::tuple<int, std::tuple<int, bool>>> {
    static TestDir *dir;
    static void SetUpTestSuite() {
        dir = new TestDir;
        makeDirs(dir->at("audio"));
        for (int e = 0; e < 4; e++)
            writeBytes(dir->at(std::string("audio/") + kFiles[e]), wavTone(4000, 400 + 100 * e));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!platSoundAvailable()) GTEST_SKIP() << "no dummy audio driver";
        app.appFolder = dir->path.c_str();
        appStopSound();
        platTimeHold(1);
    }
    void TearDown() override {
        platTimeHold(0);
        appStopSound();
        app.appFolder = ".";
    }
};

TestDir *SoundPairs::dir;

// The effect whose cached file image the player started last; -1 for none.
int lastStartedEffect() {
    const void *image = platSoundLastStart().image;
    const SoundCache *c = appSoundCacheState();
    for (int i = 0; c && i < c->count; i++) {
        if (c->images[i] != image) continue;
        const char *slash = strrchr(c->paths[i], '/');
        const char *file = slash ? slash + 1 : c->paths[i];
        for (int e = 0; e < 4; e++)
            if (strcmp(file, kFiles[e]) == 0) return e;
    }
    return -1;
}

// The first sound plays; 40 ms later the second is asked for. Select and
// moved never cut a playing sound short: they are dropped and the first
// plays on. Done and inplace stop whatever plays and always start.
TEST_P(SoundPairs, TheSecondStopsTheFirstOrIsDropped) {
    int first = std::get<0>(GetParam());
    int second = std::get<0>(std::get<1>(GetParam()));
    bool stops = std::get<1>(std::get<1>(GetParam()));

    appPlaySound(first);
    ASSERT_TRUE(platSoundIsPlaying());
    ASSERT_EQ(lastStartedEffect(), first);
    unsigned int firstStart = platSoundLastStart().startedAt;

    platTimeAdvance(40);
    appPlaySound(second);
    EXPECT_TRUE(platSoundIsPlaying()) << "one of the two plays";
    if (stops) {
        EXPECT_EQ(lastStartedEffect(), second) << kNames[second] << " stops " << kNames[first];
        EXPECT_EQ(platSoundLastStart().startedAt, firstStart + 40) << "started at its request";
    } else {
        EXPECT_EQ(lastStartedEffect(), first) << kNames[second] << " is dropped";
        EXPECT_EQ(platSoundLastStart().startedAt, firstStart) << kNames[first] << " plays on";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachWhileEach, SoundPairs,
    ::testing::Combine(::testing::Values(SOUND_SELECT, SOUND_MOVED, SOUND_DONE, SOUND_INPLACE),
                       ::testing::Values(std::make_tuple(SOUND_SELECT, false),
                                         std::make_tuple(SOUND_MOVED, false),
                                         std::make_tuple(SOUND_DONE, true),
                                         std::make_tuple(SOUND_INPLACE, true))),
    [](const ::testing::TestParamInfo<SoundPairs::ParamType> &i) {
        return std::string(kNames[std::get<0>(i.param)]) + "Then" +
               kNames[std::get<0>(std::get<1>(i.param))];
    });

} // namespace
