// plat_fs: the operating system's file-system services that the core needs:
// the path separator of this platform, the opening of regular files, the
// creation of new files, a folder listing, and whether a process still runs.
// Needs: the C library's directory calls (opendir/readdir) and POSIX
// open/fstat/fcntl/fdopen/stat/getpid/kill.
#pragma once

#include <stdio.h>

// The one place that knows this platform's separator. Paths written with "/"
// or "\" anywhere in kit files are turned into it before they are opened.
#define PLAT_SEPARATOR      '/'
#define PLAT_SEPARATOR_TEXT "/"

// 1 when c separates folders in a path written by a user ("/" or "\").
int platIsSeparator(char c);

// Turns every "/" and "\" of the text into PLAT_SEPARATOR in place.
char *platFixSeparators(char *path);

// A stream for reading a regular file, or null: a folder, a FIFO, a device
// or a link to one counts as missing, and the open never waits for a FIFO's
// other end. Links to regular files are followed. Every file that the
// system reads goes through here.
FILE *platOpenRegular(const char *path);
// 1 when the path names a regular file or a link to one, asked without
// opening it (nothing waits); for a file that another library opens.
int platIsRegularFile(const char *path);
// A descriptor for writing a file made afresh under the name, or -1 with
// errno set: nothing may stand there yet, and a link there is never
// followed, so the bytes can only land in the new file. Its mode is that of
// any new file under the umask.
int platCreateNew(const char *path);

// The id of this process, and 1 when no process of that id runs any more
// (a process of another user still counts as running).
int platProcessId(void);
int platProcessGone(int pid);

// Folder listing: platDirOpen gives a handle or null, platDirNext gives the
// bare name of the next entry (valid until the next call) or null at the end;
// *failed is set to 1 when the listing stopped on an error rather than at
// its end. platDirClose releases the handle (null does nothing).
typedef struct PlatDir PlatDir;
PlatDir *platDirOpen(const char *folder);
const char *platDirNext(PlatDir *dir, int *failed);
void platDirClose(PlatDir *dir);
