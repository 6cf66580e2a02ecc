// plat_signal: the operating system's signals as the program meets them:
// the quit signals (SIGTERM, SIGINT), noted for the event loop to act on,
// and the signals of failed writes (SIGXFSZ, SIGPIPE), ignored so the write
// fails with an error instead.
// Needs: POSIX sigaction.
#pragma once

// SIGTERM and SIGINT are noted, no more: the handlers only record the
// signal for the program to end at its next event. No SA_RESTART, so a wait
// that a signal interrupts returns at once.
void platWatchQuitSignals(void);
// The signal noted since platWatchQuitSignals, or 0.
int platQuitRequested(void);
// Ignores SIGXFSZ and SIGPIPE, so that the program's writes past a
// file-size limit or into a closed pipe fail with an error (EFBIG, EPIPE)
// instead of ending it. Children get these back at their default
// (platOpenWeb).
void platIgnoreWriteSignals(void);
