// plat_web: opens a web address in the user's browser through the desktop's
// opener (xdg-open), started directly with the address as its one argument:
// no shell ever reads the address.
// Needs: POSIX posix_spawnp and waitpid.
#pragma once

// Starts the opener and returns at once; 1 when it could be started. An
// address that is empty or starts with "-" (it would read as an option) is
// refused. It never waits for an opener: those that have finished are reaped
// on later calls.
int platOpenWeb(const char *address);
