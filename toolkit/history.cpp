/*
 * Shifts a fixed array of messages down by one to put each new one in front.
 */
#include "toolkit/history.h"

#include "core/str.h"

#include <string.h>

char nivoErrorHistory[NIVO_ERROR_COUNT][NIVO_ERROR_SIZE];
int nivoErrorFlag = 1;

void nivoSetErrorFlag(void) {
    nivoErrorFlag = 1;
}

void nivoError(const char *message) {
    // Runs before the checks, so null and repeated messages raise it too.
    nivoSetErrorFlag();
    if (!message) return;
    if (strcmp(message, nivoErrorHistory[0]) == 0) return;
    memmove(nivoErrorHistory[1], nivoErrorHistory[0],
            (NIVO_ERROR_COUNT - 1) * sizeof nivoErrorHistory[0]);
    memset(nivoErrorHistory[0], 0, sizeof nivoErrorHistory[0]);
    nivoStrCopyN(message, nivoErrorHistory[0], NIVO_ERROR_SIZE);
}
