#include "platform/plat_fs.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>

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
