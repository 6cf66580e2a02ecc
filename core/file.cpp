#include "core/file.h"

#include "core/alloc.h"
#include "core/str.h"
#include "platform/plat_fs.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static FileSlot fileSlots[FILE_SLOT_COUNT];
static int fileOpenCount;
static int fileSlotsReady;

int fileInitSlots(void) {
    if (fileSlotsReady) return 1;
    for (int i = 0; i < FILE_SLOT_COUNT; i++) {
        fileSlots[i].inUse = 0;
        fileSlots[i].stream = nullptr;
    }
    fileOpenCount = 0;
    fileSlotsReady = 1;
    return 1;
}

FileSlot *fileSlot(int handle) {
    if (handle < 0 || handle >= FILE_SLOT_COUNT || !fileSlots[handle].inUse) return nullptr;
    return &fileSlots[handle];
}

int fileOpenFiles(void) {
    return fileOpenCount;
}

char *fileFixSlashes(char *path) {
    return platFixSeparators(path);
}

// Copies the path into buf with fixed separators; 0 when it does not fit.
static int fixedPath(const char *path, char *buf) {
    if (!path || !nivoStrCopyN(path, buf, FILE_PATH_SIZE)) return 0;
    fileFixSlashes(buf);
    return 1;
}

int fileOpen(const char *path, const char *mode) {
    if (!path || !mode) return -1;
    fileInitSlots();
    if (fileOpenCount >= FILE_SLOT_COUNT) return -1;
    char buf[FILE_PATH_SIZE];
    if (!fixedPath(path, buf)) return -1;
    int reading = mode[0] == 'r' && !strchr(mode, '+');
    FILE *f = reading ? platOpenRegular(buf) : fopen(buf, mode);
    if (!f) return -1;
    for (int i = 0; i < FILE_SLOT_COUNT; i++) {
        if (fileSlots[i].inUse) continue;
        fileSlots[i].inUse = 1;
        fileSlots[i].stream = f;
        fileOpenCount++;
        return i;
    }
    fclose(f);
    return -1;
}

int fileRead(int handle, void *buffer, int itemSize, int itemCount) {
    FileSlot *s = fileSlot(handle);
    if (!s || !buffer || itemSize <= 0 || itemCount <= 0) return 0;
    return (int)fread(buffer, (size_t)itemSize, (size_t)itemCount, s->stream);
}

int fileWrite(int handle, const void *buffer, int itemSize, int itemCount) {
    FileSlot *s = fileSlot(handle);
    if (!s || !buffer || itemSize <= 0 || itemCount <= 0) return 0;
    return (int)fwrite(buffer, (size_t)itemSize, (size_t)itemCount, s->stream);
}

int fileAtEnd(int handle) {
    FileSlot *s = fileSlot(handle);
    return s ? feof(s->stream) != 0 : 0;
}

char *fileReadLine(char *buffer, int size, int handle) {
    FileSlot *s = fileSlot(handle);
    if (!s || !buffer || size < 1) return nullptr;
    if (!fgets(buffer, size, s->stream)) return nullptr;
    fileTrimLineEnd(buffer);
    return buffer;
}

void fileTrimLineEnd(char *line) {
    size_t n = strlen(line);
    for (size_t i = 0; i <= n && (unsigned char)line[n - i] < 32; i++) line[n - i] = 0;
}

int fileClose(int handle) {
    FileSlot *s = fileSlot(handle);
    if (!s) return 0;
    int ok = fclose(s->stream) == 0;
    s->stream = nullptr;
    s->inUse = 0;
    fileOpenCount--;
    return ok ? 1 : 0;
}

long long fileSize(const char *path) {
    char buf[FILE_PATH_SIZE];
    struct stat st;
    if (!fixedPath(path, buf) || stat(buf, &st) != 0) return 0;
    return (long long)st.st_size;
}

// Only a regular file counts: fileOpen refuses folders, FIFOs and devices.
int fileExists(const char *path) {
    int h = fileOpen(path, "r");
    if (h < 0) return 0;
    fileClose(h);
    return 1;
}

unsigned char *fileReadAll(const char *path, int *sizeOut) {
    if (!sizeOut) return nullptr;
    long long size = fileSize(path);
    *sizeOut = size > INT_MAX ? 0 : (int)size;
    if (size > INT_MAX) return nullptr; // a file this size is no kit file
    int h = fileOpen(path, "rb");
    if (h < 0) return nullptr;
    unsigned char *buffer = (unsigned char *)nivoMalloc((size_t)size);
    int got = size > 0 ? fileRead(h, buffer, 1, (int)size) : 0;
    fileClose(h);
    if (got < size) {
        free(buffer);
        return nullptr;
    }
    return buffer;
}

int fileWriteAll(const char *path, const void *buffer, int size) {
    if (size < 0 || (size > 0 && !buffer)) return 0;
    int h = fileOpen(path, "wb");
    if (h < 0) return 0;
    int ok = size == 0 || fileWrite(h, buffer, size, 1) == 1;
    if (!fileClose(h)) ok = 0;
    return ok;
}

// Writes all of the bytes, through short writes and interruptions.
static int writeFully(int fd, const unsigned char *bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        bytes += n;
        size -= (size_t)n;
    }
    return 1;
}

// Makes the rename itself last: a folder's entries reach the disk only when
// the folder is synced.
static void syncFolderOf(const char *path) {
    char folder[FILE_PATH_SIZE];
    nivoStrCopyN(path, folder, sizeof folder);
    char *slash = strrchr(folder, '/');
    if (slash == folder)
        folder[1] = 0;
    else if (slash)
        *slash = 0;
    else
        strcpy(folder, ".");
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The temporary sits beside the target under a fixed name, which a kit from
// elsewhere may already hold as a link to a file outside the kit. Whatever
// is there is removed (unlink takes the link, never what it points to; a
// temporary left by a killed run goes the same way), and the new one is
// created only if the name is then free and not a link, so the write can
// land nowhere but in a new file of this folder. Its mode is that of any new
// file under the umask. It is synced before the rename, so that after a
// power cut the target holds the old bytes or the new, never a part.
int fileReplaceAll(const char *path, const void *buffer, int size) {
    if (size < 0 || (size > 0 && !buffer)) return 0;
    char target[FILE_PATH_SIZE], temp[FILE_PATH_SIZE];
    if (!fixedPath(path, target)) return 0;
    if (snprintf(temp, sizeof temp, "%s.tmp", target) >= (int)sizeof temp) return 0;
    if (unlink(temp) != 0 && errno != ENOENT) return 0;
    int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    int ok = writeFully(fd, (const unsigned char *)buffer, (size_t)size);
    if (ok && fsync(fd) != 0) ok = 0;
    if (close(fd) != 0) ok = 0;
    if (ok && rename(temp, target) != 0) ok = 0;
    if (!ok) {
        unlink(temp);
        return 0;
    }
    syncFolderOf(target);
    return 1;
}

static int copyWith(const char *sourcePath, const char *destinationPath,
                    int (*write)(const char *, const void *, int)) {
    int size = 0;
    unsigned char *buffer = fileReadAll(sourcePath, &size);
    if (!buffer) return 0;
    int ok = write(destinationPath, buffer, size);
    free(buffer);
    return ok;
}

int fileCopy(const char *sourcePath, const char *destinationPath) {
    return copyWith(sourcePath, destinationPath, fileWriteAll);
}

int fileCopyReplace(const char *sourcePath, const char *destinationPath) {
    return copyWith(sourcePath, destinationPath, fileReplaceAll);
}

char **fileListDir(const char *folder) {
    if (!folder || strlen(folder) > FILE_LIST_FOLDER_MAX) return nullptr;
    char buf[FILE_PATH_SIZE];
    if (!fixedPath(folder, buf)) return nullptr;
    PlatDir *dir = platDirOpen(buf);
    if (!dir) return nullptr;
    int count = 0, capacity = 16, failed = 0;
    char **list = (char **)nivoMalloc(sizeof(char *) * (size_t)(capacity + 1));
    const char *name;
    while ((name = platDirNext(dir, &failed)) != nullptr) {
        if (count == capacity) {
            capacity *= 2;
            list = (char **)nivoRealloc(list, sizeof(char *) * (size_t)(capacity + 1));
        }
        list[count++] = nivoStrDup(name);
    }
    platDirClose(dir);
    list[count] = nullptr;
    if (failed || count == 0) {
        fileFreeList(list);
        return nullptr;
    }
    return list;
}

void fileFreeList(char **list) {
    if (!list) return;
    for (char **p = list; *p; p++) free(*p);
    free(list);
}
