// The program entry: the banner and mouse help, start-up, the first screens,
// the saved progress, the kit from its root, then the window system's loop.
#include "app/app.h"
#include "platform/plat_signal.h"
#include "toolkit/toolkit.h"

#include <stdio.h>

int main(int argc, char **argv) {
    // Console lines appear as they are printed, also when the console is a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // SIGTERM and SIGINT end the program as Esc does (exit code 0; the
    // progress is saved after every glue): the next event, and frames run
    // continuously, ends it.
    platWatchQuitSignals();
    platIgnoreWriteSignals(); // before the first console line, which may meet a closed pipe
    printf("%s (%s) v%s %s\n", APP_NAME, APP_EDITION, APP_VERSION,
           "an interactive model kit: build it, paint it, play it");
    printf("\nLeft mouse = Rotate\nMiddle mouse = Pan\nRight mouse = Zoom\n");
    appInit(argc, argv);
    appShowSplash();
    appBuildScreens();
    appLoadState();
    appRestart();
    nivoMainLoop();
    return 0;
}
