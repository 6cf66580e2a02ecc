#include "platform/plat_fs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <setjmp.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int platIsSeparator(char c) {
    return c == '/' || c == '\\';
}

char *platFixSeparators(char *path) {
    if (!path) return path;
    for (char *p = path; *p; p++)
        if (platIsSeparator(*p)) *p = PLAT_SEPARATOR;
    return path;
}

struct PlatDir {
    DIR *dir;
};

PlatDir *platDirOpen(const char *folder) {
    if (!folder) return nullptr;
    DIR *d = opendir(folder[0] ? folder : ".");
    if (!d) return nullptr;
    PlatDir *pd = (PlatDir *)malloc(sizeof(PlatDir));
    if (!pd) {
        closedir(d);
        return nullptr;
    }
    pd->dir = d;
    return pd;
}

const char *platDirNext(PlatDir *dir, int *failed) {
    if (failed) *failed = 0;
    if (!dir) {
        if (failed) *failed = 1;
        return nullptr;
    }
    errno = 0;
    struct dirent *e = readdir(dir->dir);
    if (!e) {
        if (failed && errno != 0) *failed = 1;
        return nullptr;
    }
    return e->d_name;
}

void platDirClose(PlatDir *dir) {
    if (!dir) return;
    closedir(dir->dir);
    free(dir);
}

// Kit files come from users: a FIFO would block the open (or the first read)
// for good, and a device such as /dev/zero never ends. The open itself must
// not wait, so it is made non-blocking and the kind is asked of the open
// descriptor, which also rules out a swap between a check and the open.
FILE *platOpenRegular(const char *path) {
    if (!path) return nullptr;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // The reason of a refusal is kept for the caller to tell the user.
    struct stat st;
    int reason = 0, flags = 0;
    if (fstat(fd, &st) != 0)
        reason = errno;
    else if (!S_ISREG(st.st_mode))
        reason = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if ((flags = fcntl(fd, F_GETFL)) < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        reason = errno;
    if (reason) {
        close(fd);
        errno = reason;
        return nullptr;
    }
    FILE *f = fdopen(fd, "rb");
    if (!f) {
        reason = errno;
        close(fd);
        errno = reason;
    }
    return f;
}

int platIsRegularFile(const char *path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int platPathExists(const char *path) {
    struct stat st;
    return path && stat(path, &st) == 0;
}

long long platFileSize(const char *path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return 0;
    return (long long)st.st_size;
}

int platIsLink(const char *path) {
    struct stat st;
    return path && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

static_assert(PLAT_REAL_PATH_SIZE >= PATH_MAX, "a real path must fit PLAT_REAL_PATH_SIZE");

int platRealPath(const char *path, char *out, int size) {
    char real[PATH_MAX];
    if (!path || !out || size <= 0 || !realpath(path, real)) return 0;
    size_t length = strlen(real);
    if (length >= (size_t)size) return 0;
    memcpy(out, real, length + 1);
    return 1;
}

int platStreamIdentity(FILE *stream, PlatFileId *id) {
    struct stat st;
    if (!stream || !id || fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    id->device = (unsigned long long)st.st_dev;
    id->inode = (unsigned long long)st.st_ino;
    id->size = (long long)st.st_size;
    return 1;
}

int platSameFile(const PlatFileId *a, const PlatFileId *b) {
    return a && b && a->device == b->device && a->inode == b->inode;
}

const unsigned char *platMapStream(FILE *stream, size_t size) {
    struct stat st;
    if (!stream || size == 0 || fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode) ||
        (unsigned long long)st.st_size < size)
        return nullptr;
    void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(stream), 0);
    return map == MAP_FAILED ? nullptr : (const unsigned char *)map;
}

void platUnmap(const unsigned char *map, size_t size) {
    if (map) munmap((void *)map, size);
}

// The run of platReadMapped that a bus error jumps back out of.
static sigjmp_buf platMappedRun;

static void platOnBusError(int) {
    siglongjmp(platMappedRun, 1);
}

int platReadMapped(void (*read)(void *context), void *context) {
    if (!read) return 0;
    struct sigaction guard, before;
    memset(&guard, 0, sizeof guard);
    guard.sa_handler = platOnBusError;
    sigemptyset(&guard.sa_mask);
    if (sigaction(SIGBUS, &guard, &before) != 0) return 0;
    // The jump restores the signal mask, so SIGBUS is not left blocked.
    volatile int finished = 0;
    if (sigsetjmp(platMappedRun, 1) == 0) {
        read(context);
        finished = 1;
    }
    sigaction(SIGBUS, &before, nullptr);
    return finished;
}

int platCreateNew(const char *path) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int platWriteFully(int fd, const void *bytes, size_t size) {
    const unsigned char *p = (const unsigned char *)bytes;
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO; // nothing written and no reason given
            return 0;
        }
        p += n;
        size -= (size_t)n;
    }
    return 1;
}

int platSyncFile(int fd) {
    return fsync(fd) == 0;
}

int platCloseFile(int fd) {
    return close(fd) == 0;
}

int platRenameFile(const char *from, const char *to) {
    return rename(from, to) == 0;
}

int platRemoveFile(const char *path) {
    return unlink(path) == 0;
}

// A folder's entries reach the disk only when the folder itself is synced.
void platSyncFolder(const char *folder) {
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

int platProcessId(void) {
    return (int)getpid();
}

int platProcessGone(int pid) {
    // Zero and negative ids name process groups, never one process.
    if (pid <= 0) return 0;
    return kill((pid_t)pid, 0) != 0 && errno == ESRCH;
}
