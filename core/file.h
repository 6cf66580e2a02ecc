// file: the five file slots through which the system reads and writes its own
// files, whole-file read, write, replace and copy, and folder listings.
// A file is named by its slot number 0..4; -1 is the failure of fileOpen.
// The slots themselves are the module's own (core/file_local.h).
// Paths may be written with "/" or "\": both become this platform's separator
// before a file is opened. Paths hold at most 1,023 characters.
// Also the count of holders of each file by its identity, with which the
// bounds on copies of one file tell a file's first use from a copy.
// Needs: core/alloc, core/str, core/table, platform/plat_fs (every system call).
#pragma once

#include "core/table.h"
#include "platform/plat_fs.h"

#define FILE_SLOT_COUNT      5
#define FILE_PATH_SIZE       1024
#define FILE_LIST_FOLDER_MAX 260

int fileInitSlots(void);
// A read mode opens regular files only (platOpenRegular): a folder, a FIFO
// or a device counts as missing. A failure leaves its reason in errno.
int fileOpen(const char *path, const char *mode);
int fileRead(int handle, void *buffer, int itemSize, int itemCount);
// Up to size bytes of the file; the number read, fewer only at the end of the
// file or on a read error, 0 for a bad handle.
int fileReadBlock(int handle, void *buffer, int size);
int fileWrite(int handle, const void *buffer, int itemSize, int itemCount);
int fileAtEnd(int handle);
// One line of at most size - 1 characters, trailing control characters
// (line feed, carriage return, tabs) removed; null at the end of the file.
char *fileReadLine(char *buffer, int size, int handle);
// Ends a line of length bytes (none of them NUL) before its trailing control
// characters, as fileReadLine does: a terminator goes at the new end, so
// line[length] must be writable when the line ends in none. Bytes of 128 and
// above are text. Returns the new length.
int fileTrimLineEnd(char *line, int length);
int fileClose(int handle);
// The size of the regular file open under the handle, as it is now; -1 for a
// bad handle or a stream that holds no regular file.
long long fileHandleSize(int handle);
// Number of files open through the slots.
int fileOpenFiles(void);

long long fileSize(const char *path);
// 1 when the path names a regular file (or a link to one) that can be opened
// for reading; 0 for anything else, folders included.
int fileExists(const char *path);
// 1 where fileExists gives 1, with the file's identity and size taken from
// the file as opened, so that one look at the path answers both; else 0.
int fileIdentity(const char *path, PlatFileId *id);
// A new buffer (free) with the whole file and its size, or null with the
// reason in errno.
unsigned char *fileReadAll(const char *path, int *sizeOut);
// Creates or truncates the file with the bytes; 1 only when every byte was
// written and the file closed cleanly.
int fileWriteAll(const char *path, const void *buffer, int size);
// Replaces the file through a new temporary file beside it and a rename, so
// the old contents stay whole until the new ones are on disk. Each process
// writes its own temporary, "<path>.<process id>.tmp" (whatever stood under
// that name removed first, never followed), so writers in several processes
// never spoil each other's: the file is always the whole of one replace.
// Temporaries of ended processes, and "<path>.tmp" of earlier versions, are
// removed by the next replace. A read-only target is replaced too, and a
// link at the target is replaced by the file, not written through. 1 on
// success; on failure the target is as it was, this write's temporary is
// gone and errno holds the reason of the step that failed.
int fileReplaceAll(const char *path, const void *buffer, int size);
int fileCopy(const char *sourcePath, const char *destinationPath);
// fileCopy through fileReplaceAll: a failed copy leaves the destination
// whole, and errno tells why the source could not be read or the
// destination not replaced.
int fileCopyReplace(const char *sourcePath, const char *destinationPath);
// A new null-terminated array of new strings, the bare name of every entry of
// the folder ("." and ".." included), or null. Released with fileFreeList.
char **fileListDir(const char *folder);
void fileFreeList(char **list);
// Turns every "/" and "\" into the platform separator in place.
char *fileFixSlashes(char *path);

// What holds a file (device and inode) in a table of holds: how many
// holders, and the bytes its holders last made of it. An empty table (all
// zero) is ready: the first add makes it.
typedef struct FileHold {
    int count;
    long long bytes;
} FileHold;
// The file's hold, or null while nothing holds it.
FileHold *fileHoldFind(Table *holds, unsigned long long device, unsigned long long inode);
// One holder more; the hold, or null when the table cannot grow.
FileHold *fileHoldAdd(Table *holds, unsigned long long device, unsigned long long inode);
// One holder fewer; the file is forgotten with its last.
void fileHoldRelease(Table *holds, unsigned long long device, unsigned long long inode);
