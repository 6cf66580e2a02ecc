#include "platform/plat_web.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

extern char **environ;

// Openers still running, reaped once they end. Some openers last as long as
// the browser they start, so the list grows instead of waiting for one.
static pid_t *webPending;
static int webPendingCount, webPendingCapacity;

static void reapFinished(void) {
    for (int i = 0; i < webPendingCount;) {
        int status;
        pid_t r = waitpid(webPending[i], &status, WNOHANG);
        if (r == 0) {
            i++;
            continue;
        }
        webPending[i] = webPending[--webPendingCount];
    }
}

int platOpenWeb(const char *address) {
    reapFinished();
    if (!address || !address[0] || address[0] == '-') return 0;
    char opener[] = "xdg-open";
    char *argv[] = {opener, const_cast<char *>(address), nullptr};
    // The program ignores SIGPIPE and SIGXFSZ for its own writes, and an
    // ignored signal stays ignored across exec: the opener and the browser
    // it starts get them back at their default, and no signal blocked.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return 0;
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    // glibc reports an opener that cannot be run (not on the PATH, not
    // executable) as the result here, not as a child that ends at once.
    int failed = posix_spawnp(&pid, opener, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (failed) return 0;
    if (webPendingCount == webPendingCapacity) {
        int capacity = webPendingCapacity ? webPendingCapacity * 2 : 8;
        pid_t *grown = (pid_t *)realloc(webPending, sizeof(pid_t) * (size_t)capacity);
        if (!grown) return 1; // left unreaped: a zombie costs less than a wait
        webPending = grown;
        webPendingCapacity = capacity;
    }
    webPending[webPendingCount++] = pid;
    return 1;
}
