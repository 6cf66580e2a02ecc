#include "platform/plat_web.h"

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
    pid_t pid;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return 0;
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
