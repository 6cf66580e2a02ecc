#include "platform/plat_signal.h"

#include <signal.h>
#include <string.h>

static volatile sig_atomic_t platQuitSignal;

static void noteQuitSignal(int sig) {
    platQuitSignal = sig;
}

void platWatchQuitSignals(void) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = noteQuitSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait that the signal interrupts returns at once, so
    // the next frame comes without delay.
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void platIgnoreWriteSignals(void) {
    // A write past the file-size limit (SIGXFSZ) or into a pipe that nobody
    // reads any more (SIGPIPE, e.g. the console piped into a reader that has
    // ended) would end the program without a word. Ignored, such a write
    // fails with EFBIG or EPIPE and takes its ordinary failure path: a
    // failed save keeps the old file and says so.
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
    sigaction(SIGPIPE, &action, nullptr);
}

int platQuitRequested(void) {
    return platQuitSignal;
}
