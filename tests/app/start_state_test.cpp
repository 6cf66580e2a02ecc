// What the application's module state holds before anything sets it: each
// case runs in a process of its own, freshly started, so nothing earlier
// has touched the readers, the caches or the queue.
#include "app/app.h"

#include "core/tok.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Runs body in a newly started copy of this test program, whose exit status
// is that of body.
template <typename F> void inAFreshProcess(F body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(body()), ::testing::ExitedWithCode(0), "");
}

// Without appStartActions: a step line before the first header makes no
// step, and a step right after the header has no delay.
TEST(StartState, TheActionsReaderStartsBeforeTheFirstHeaderWithoutADelay) {
    inAFreshProcess([] {
        TestDir dir;
        writeText(dir.at("actions.tcl"), "{ xyz early 0 90 0 1 2 3 }\n"
                                         "{ a b 1\n"
                                         "{ xyz first 0 90 0 1 2 3 }\n");
        tokParseFile(dir.at("actions.tcl").c_str(), "#", 1, appActionsLine, &app);
        int wrong = 0;
        if (app.actionCount != 1 || !app.actions[0]) return 1;
        if (std::string(app.actions[0]->objectName) != "first") wrong |= 2;
        if (app.actions[0]->next) wrong |= 4;
        if (app.actions[0]->delayForward != 0 || app.actions[0]->delayBackward != 0) wrong |= 8;
        return wrong;
    });
}

// The sound cache is made by the first sound, even one without a path, and
// not before.
TEST(StartState, TheSoundCacheIsMadeByTheFirstSound) {
    inAFreshProcess([] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (appSoundCacheState() != nullptr) return 1;
        appPlayWav(nullptr, 1);
        const SoundCache *c = appSoundCacheState();
        return c && c->count == 0 ? 0 : 2;
    });
}

} // namespace
