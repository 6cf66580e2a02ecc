#include "platform/plat_font.h"

#include "platform/plat_fs.h"

#include <fontconfig/fontconfig.h>

#include <stdio.h>
#include <string.h>

// A name that could reach outside the folder it is looked up in.
static int escapesFolder(const char *name) {
    return !name || !name[0] || strchr(name, '/') || strstr(name, "..");
}

// One stat per folder, and only a regular file is taken: a folder, a pipe or
// a device of that name is passed over (opening a pipe would wait forever).
static int fontInFolder(const char *folder, const char *name, char *pathOut, int pathSize) {
    if (!folder) return 0;
    int length = snprintf(pathOut, (size_t)pathSize, "%s/%s.ttf", folder, name);
    if (length >= 0 && length < pathSize && platIsRegularFile(pathOut)) return 1;
    pathOut[0] = 0;
    return 0;
}

int platFindFontInFolders(const char *name, const char *const *folders, int folderCount,
                          char *pathOut, int pathSize) {
    if (!pathOut || pathSize < 1) return 0;
    pathOut[0] = 0;
    if (escapesFolder(name) || !folders) return 0;
    for (int i = 0; i < folderCount; i++)
        if (fontInFolder(folders[i], name, pathOut, pathSize)) return 1;
    return 0;
}

int platFindSystemFontFile(const char *name, char *pathOut, int pathSize) {
    if (!pathOut || pathSize < 1) return 0;
    pathOut[0] = 0;
    if (escapesFolder(name)) return 0;
    FcStrList *folders = FcConfigGetFontDirs(nullptr);
    if (!folders) return 0;
    int found = 0;
    for (FcChar8 *folder; !found && (folder = FcStrListNext(folders));)
        found = fontInFolder((const char *)folder, name, pathOut, pathSize);
    FcStrListDone(folders);
    return found;
}

// The family values that fontconfig binds strongly to the request are the
// request itself and the aliases its configuration declares equivalent; the
// weakly bound ones are generic fall-backs that would match any name.
static int isStrongFamily(FcPattern *request, const FcChar8 *family) {
    FcValue value;
    FcValueBinding binding;
    for (int i = 0;
         FcPatternGetWithBinding(request, FC_FAMILY, i, &value, &binding) == FcResultMatch; i++) {
        if (value.type != FcTypeString || binding == FcValueBindingWeak) continue;
        if (FcStrCmpIgnoreCase(value.u.s, family) == 0) return 1;
    }
    return 0;
}

static int acceptMatch(FcPattern *request, FcPattern *match) {
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) return 0;
    // The text library opens the first face of a file only.
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch && index != 0) return 0;
    FcChar8 *family = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; i++)
        if (isStrongFamily(request, family)) return 1;
    return 0;
}

int platFindFontFile(const char *family, char *pathOut, int pathSize) {
    if (!family || !family[0] || !pathOut || pathSize < 1) return 0;
    pathOut[0] = 0;
    FcPattern *request = FcPatternCreate();
    if (!request) return 0;
    // The name is a family only: no ":style" or other syntax is parsed from it.
    FcPatternAddString(request, FC_FAMILY, (const FcChar8 *)family);
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);

    int found = 0;
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, request, &result);
    FcChar8 *file = nullptr;
    if (match && acceptMatch(request, match) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        size_t length = strlen((const char *)file);
        if (length < (size_t)pathSize) {
            memcpy(pathOut, file, length + 1);
            found = 1;
        }
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(request);
    return found;
}
