#include "platform/plat_font.h"

#include <fontconfig/fontconfig.h>

#include <string.h>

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
