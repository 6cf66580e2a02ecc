// kitgen: writes the whole demo kit tree that Tessary reads from its working
// folder: "falvane" (models, textures, data files, pictures, replacement
// images), "ui" (button images) and "audio" (sound effects). Every file is
// made here, deterministically: the same generator and font give the same
// bytes. Files of the tree that the generator does not make (a user's
// "saved_state.dat") are left alone; its own files are replaced. With
// --list, the names of the files written, relative to OUTPUT and one a line,
// go to LIST at the end of a run without failures.
//
//   kitgen [--font FILE] [--list LIST] OUTPUT
#include "tools/kitgen/kg_audio.h"
#include "tools/kitgen/kg_icons.h"
#include "tools/kitgen/kg_io.h"
#include "tools/kitgen/kg_kitfiles.h"
#include "tools/kitgen/kg_pictures.h"
#include "tools/kitgen/kg_text.h"
#include "tools/kitgen/kg_ui.h"

#include <stdio.h>
#include <string.h>

static KitModels kit;

int main(int argc, char **argv) {
    const char *font = NULL, *list = NULL, *output = NULL;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--font") == 0 && i + 1 < argc)
            font = argv[++i];
        else if (strcmp(argv[i], "--list") == 0 && i + 1 < argc)
            list = argv[++i];
        else if (!output && argv[i][0] != '-')
            output = argv[i];
        else {
            printf("kitgen: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (!output) {
        printf("usage: kitgen [--font FILE] [--list LIST] OUTPUT\n");
        return 2;
    }
    if (!kgTextInit(font)) return 1;
    kgSetOutputRoot(output);
    static const char *folders[] = {"falvane/nivo", "falvane/textures", "falvane/bonus", "ui",
                                    "audio"};
    for (size_t i = 0; i < sizeof folders / sizeof folders[0]; i++)
        if (!kgMakeFolder(folders[i])) return 1;

    kgMakeMaterials();
    kgMakeInterface();
    kgBuildKitModels(&kit);
    kgWriteModels(&kit);
    kgMakeIcons(&kit);
    kgMakeActionPictures(&kit);
    kgMakeSplash(&kit);
    kgPicturesSave();
    kgMakeSounds();
    kgWriteDatabase(&kit);
    kgWriteCustom();
    kgWriteActions();
    kgFreeKitModels(&kit);
    kgPicturesFree();
    kgTextDone();
    // Without every file there is no list, so the build makes the kit again.
    kgWriteList(kgFailures() ? NULL : list);
    if (kgFailures()) {
        printf("kitgen: %d files could not be written\n", kgFailures());
        return 1;
    }
    printf("kitgen: wrote %d files into %s (lettering with %s)\n", kgFilesWritten(), output,
           kgTextFontPath());
    return 0;
}
