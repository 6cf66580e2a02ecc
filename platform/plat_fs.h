// plat_fs: the operating system's file-system services that the rest of the
// program needs: the path separator of this platform, the opening of regular
// files, what a path names (its kind, its size, the file behind it and its
// real place), the steps of a replacing write (a new file, its bytes synced,
// the rename, the removal of a name), a folder listing, and whether a
// process still runs. Nothing above this layer calls the system's file
// calls itself.
// Needs: the C library's directory calls (opendir/readdir) and POSIX
// open/fstat/fcntl/fdopen/stat/lstat/realpath/write/fsync/close/rename/
// unlink/getpid/kill/mmap/munmap/sigaction/sigsetjmp.
#pragma once

#include <stddef.h>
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
// 1 when anything at all stands under the path (a link is followed).
int platPathExists(const char *path);
// The size in bytes of what the path names (a link is followed); 0 when it
// cannot be asked.
long long platFileSize(const char *path);
// 1 when the path itself is a symbolic link, whether or not it leads anywhere.
int platIsLink(const char *path);

// Room for a real path: the longest path the system resolves, with its NUL.
#define PLAT_REAL_PATH_SIZE 4096
// The absolute path of the file or folder, every link and "." or ".." step
// resolved, into out (size bytes); 0 when it does not exist or does not fit.
int platRealPath(const char *path, char *out, int size);

// What tells one file from another: the device and the file number on it,
// the same for every path that leads to the file; and its size in bytes.
typedef struct PlatFileId {
    unsigned long long device;
    unsigned long long inode;
    long long size;
} PlatFileId;
// The identity of the regular file open in the stream; 0 when it cannot be
// asked or the stream holds no regular file.
int platStreamIdentity(FILE *stream, PlatFileId *id);
// 1 when both name the same file.
int platSameFile(const PlatFileId *a, const PlatFileId *b);

// The first size bytes of the regular file open in the stream (at most its
// size), mapped for reading, or null when they cannot be (size 0 included).
// The mapping reads the file's pages where the system keeps them, with no
// copy. A file cut short while it is mapped raises a bus error (SIGBUS) at
// a read past its new end: read a mapping only inside platReadMapped.
const unsigned char *platMapStream(FILE *stream, size_t size);
void platUnmap(const unsigned char *map, size_t size);
// Runs read(context) so that a bus error while it reads a mapping ends the
// run, not the process: 1 when read ran to its end, 0 when it was stopped.
// What read left half-done is the caller's to throw away; read must take no
// lock and no memory, as it may be left at any point. Not re-entrant.
int platReadMapped(void (*read)(void *context), void *context);

// The steps of a replacing write. Each gives 1 on success and 0 with errno
// set by the system's call.
// A descriptor for writing a file made afresh under the name, or -1 with
// errno set: nothing may stand there yet, and a link there is never
// followed, so the bytes can only land in the new file. Its mode is that of
// any new file under the umask.
int platCreateNew(const char *path);
// Writes all of the bytes, through short writes and interruptions.
int platWriteFully(int fd, const void *bytes, size_t size);
// The file's bytes reach the disk before the call returns.
int platSyncFile(int fd);
int platCloseFile(int fd);
// Puts the file under a new name, replacing whatever file stood there.
int platRenameFile(const char *from, const char *to);
// Removes the name; a link goes, never what it points to.
int platRemoveFile(const char *path);
// Makes the folder's entries (a rename into it) last; no result.
void platSyncFolder(const char *folder);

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
