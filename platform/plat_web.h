// plat_web: opens a web address in the user's browser through the desktop's
// opener (xdg-open), started directly with the address as its one argument:
// no shell ever reads the address. The opener starts with SIGPIPE and
// SIGXFSZ at their default and no signal blocked, whatever the program set.
// Needs: POSIX posix_spawnp (with its signal attributes) and waitpid.
#pragma once

// Starts the opener and returns at once; 1 when it could be started, 0
// when it could not (no "xdg-open" on the PATH, say). An address that is
// empty or starts with "-" (it would read as an option) is refused with 0.
// It never waits for an opener: those that have finished are reaped on
// later calls.
int platOpenWeb(const char *address);
