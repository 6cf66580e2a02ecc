#include "core/file.h"
#include "core/file_local.h"

#include "core/alloc.h"
#include "core/str.h"
#include "core/table.h"
#include "platform/plat_fs.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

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
    if (!path || !mode) {
        errno = EINVAL;
        return -1;
    }
    fileInitSlots();
    if (fileOpenCount >= FILE_SLOT_COUNT) {
        errno = EMFILE;
        return -1;
    }
    char buf[FILE_PATH_SIZE];
    if (!fixedPath(path, buf)) {
        errno = ENAMETOOLONG;
        return -1;
    }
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

int fileReadBlock(int handle, void *buffer, int size) {
    return fileRead(handle, buffer, 1, size);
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
    // fgets tells no length: a NUL read from the file ends the line as the
    // terminator does.
    fileTrimLineEnd(buffer, (int)strlen(buffer));
    return buffer;
}

int fileTrimLineEnd(char *line, int length) {
    while (length > 0 && (unsigned char)line[length - 1] < 32) length--;
    line[length] = 0;
    return length;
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

long long fileHandleSize(int handle) {
    FileSlot *s = fileSlot(handle);
    PlatFileId id;
    if (!s || !platStreamIdentity(s->stream, &id)) return -1;
    return id.size;
}

long long fileSize(const char *path) {
    char buf[FILE_PATH_SIZE];
    return fixedPath(path, buf) ? platFileSize(buf) : 0;
}

// Only a regular file counts: fileOpen refuses folders, FIFOs and devices.
int fileExists(const char *path) {
    int h = fileOpen(path, "r");
    if (h < 0) return 0;
    fileClose(h);
    return 1;
}

int fileIdentity(const char *path, PlatFileId *id) {
    int h = fileOpen(path, "r");
    if (h < 0) return 0;
    int ok = platStreamIdentity(fileSlots[h].stream, id);
    fileClose(h);
    return ok;
}

unsigned char *fileReadAll(const char *path, int *sizeOut) {
    if (!sizeOut) return nullptr;
    long long size = fileSize(path);
    *sizeOut = size > INT_MAX ? 0 : (int)size;
    if (size > INT_MAX) { // a file this size is no kit file
        errno = EFBIG;
        return nullptr;
    }
    int h = fileOpen(path, "rb");
    if (h < 0) return nullptr;
    unsigned char *buffer = (unsigned char *)nivoMalloc((size_t)size);
    int got = size > 0 ? fileRead(h, buffer, 1, (int)size) : 0;
    fileClose(h);
    if (got < size) {
        free(buffer);
        errno = EIO; // the file shrank or could not be read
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

// The folder of a path ("." for a bare name) into folder, which holds
// FILE_PATH_SIZE bytes; returns where the path's last name starts.
static const char *splitFolder(const char *path, char *folder) {
    nivoStrCopyN(path, folder, FILE_PATH_SIZE);
    char *slash = strrchr(folder, PLAT_SEPARATOR);
    if (!slash) {
        strcpy(folder, ".");
        return path;
    }
    if (slash == folder)
        folder[1] = 0;
    else
        *slash = 0;
    return path + (slash - folder) + 1;
}

// Makes the rename itself last: a folder's entries reach the disk only when
// the folder is synced.
static void syncFolderOf(const char *path) {
    char folder[FILE_PATH_SIZE];
    splitFolder(path, folder);
    platSyncFolder(folder);
}

// The temporary of the writer with this process id: "<target>.<pid>.tmp".
// No two running processes of one machine share an id (and each writes one
// file at a time), so no writer meets another's half-written file; and the
// name tells a later write whether its writer still runs.
static int tempName(const char *target, int pid, char *out) {
    int n = snprintf(out, FILE_PATH_SIZE, "%s.%d.tmp", target, pid);
    return n > 0 && n < FILE_PATH_SIZE;
}

// The process id in a folder entry named "<base>.<pid>.tmp" (the id as
// tempName writes it, no sign and no leading zero); 0 for any other name.
static int tempOwner(const char *entry, const char *base) {
    size_t baseLength = strlen(base);
    if (strncmp(entry, base, baseLength) != 0 || entry[baseLength] != '.') return 0;
    const char *digits = entry + baseLength + 1;
    long long pid = 0;
    const char *p = digits;
    for (; *p >= '0' && *p <= '9' && p - digits < 10; p++) pid = pid * 10 + (*p - '0');
    if (p == digits || digits[0] == '0' || strcmp(p, ".tmp") != 0 || pid > INT_MAX) return 0;
    return (int)pid;
}

// Removes the temporaries of the target that no running writer can still
// rename: those of processes that have ended (killed in the middle of a
// write), and "<target>.tmp", the one name that earlier versions used.
// This process's own name is cleared by its write. Unlink takes a link,
// never what it points to; what cannot be removed (a folder) is left.
static void clearStaleTemps(const char *target) {
    char folder[FILE_PATH_SIZE], entryPath[FILE_PATH_SIZE];
    const char *base = splitFolder(target, folder);
    PlatDir *dir = platDirOpen(folder);
    if (!dir) return;
    int self = platProcessId(), failed = 0;
    size_t baseLength = strlen(base);
    const char *entry;
    while ((entry = platDirNext(dir, &failed)) != nullptr) {
        int old = strncmp(entry, base, baseLength) == 0 && strcmp(entry + baseLength, ".tmp") == 0;
        int owner = old ? 0 : tempOwner(entry, base);
        if (!old && (owner == 0 || owner == self || !platProcessGone(owner))) continue;
        int n = snprintf(entryPath, sizeof entryPath, "%s%c%s", folder, PLAT_SEPARATOR, entry);
        if (n > 0 && n < (int)sizeof entryPath) platRemoveFile(entryPath);
    }
    platDirClose(dir);
}

// The new bytes go to a new file beside the target, under this process's
// own temporary name, and a rename puts that file in the target's place.
// Whatever stood under the name is a leftover of an ended process that had
// the same id, or was planted: it is removed, and the new file is created
// only if the name is then free and not a link, so the write can land
// nowhere but in a new file of this folder. The file is synced before the
// rename, so that after a power cut the target holds the old bytes or the
// new, never a part. On failure errno tells the step that failed.
int fileReplaceAll(const char *path, const void *buffer, int size) {
    if (size < 0 || (size > 0 && !buffer)) {
        errno = EINVAL;
        return 0;
    }
    char target[FILE_PATH_SIZE], temp[FILE_PATH_SIZE];
    if (!fixedPath(path, target) || !tempName(target, platProcessId(), temp)) {
        errno = path ? ENAMETOOLONG : EINVAL;
        return 0;
    }
    clearStaleTemps(target);
    if (!platRemoveFile(temp) && errno != ENOENT) return 0;
    int fd = platCreateNew(temp);
    if (fd < 0) return 0;
    int ok = platWriteFully(fd, buffer, (size_t)size) && platSyncFile(fd);
    int reason = ok ? 0 : errno;
    if (!platCloseFile(fd) && ok) {
        ok = 0;
        reason = errno;
    }
    if (ok && !platRenameFile(temp, target)) {
        ok = 0;
        reason = errno;
    }
    if (!ok) {
        platRemoveFile(temp);
        errno = reason;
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
    int reason = errno; // the write's, which the release must not change
    free(buffer);
    errno = reason;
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

// ---- holds -----------------------------------------------------------------

static void holdKey(unsigned long long device, unsigned long long inode, char *key) {
    snprintf(key, 48, "%llx %llx", device, inode);
}

FileHold *fileHoldFind(Table *holds, unsigned long long device, unsigned long long inode) {
    if (!holds || !holds->elementSize) return nullptr;
    char key[48];
    holdKey(device, inode, key);
    return (FileHold *)nivoTableFind(holds, key);
}

FileHold *fileHoldAdd(Table *holds, unsigned long long device, unsigned long long inode) {
    if (!holds) return nullptr;
    if (!holds->elementSize) nivoTableInit(holds, sizeof(FileHold), TABLE_NAME_KEY);
    char key[48];
    holdKey(device, inode, key);
    FileHold *hold = (FileHold *)nivoTableAdd(holds, key);
    if (hold) hold->count++; // a released file's slot is handed out again at count 0
    return hold;
}

void fileHoldRelease(Table *holds, unsigned long long device, unsigned long long inode) {
    FileHold *hold = fileHoldFind(holds, device, inode);
    if (!hold || --hold->count > 0) return;
    char key[48];
    holdKey(device, inode, key);
    nivoTableRemove(holds, key);
}
