#include "platform/plat_web.h"

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

#define WEB_PENDING_MAX 8

static pid_t webPending[WEB_PENDING_MAX];
static int webPendingCount;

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
    if (webPendingCount < WEB_PENDING_MAX) {
        webPending[webPendingCount++] = pid;
    } else {
        int status;
        waitpid(pid, &status, 0); // too many openers at once: wait for this one
    }
    return 1;
}
