// kg_icons: the kit's own pictures in its "nivo" folder, drawn from its
// models by the rasteriser: an icon for every record (the part or assembly
// in full colour among the rest of the kit as a faint ghost, with its
// caption), the off and on pictures of every action (the parts at the start
// and at the end of their motion), and the title picture (the Falvane in
// flight over a sky, with its name lettered on it).
// Needs: kg_render, kg_plane, kg_actions, kg_ui (tiles and labels).
#pragma once

#include "tools/kitgen/kg_mesh.h"

#define KIT_MAX 32

// The placed model and the ghost of every single part, by kit index (the
// entries of assemblies and of the root stay empty).
typedef struct KitModels {
    Mesh part[KIT_MAX];
    Mesh ghost[KIT_MAX]; // the loose model
    Mesh faint[KIT_MAX]; // a fainter ghost, for the context in pictures
    int built[KIT_MAX];
} KitModels;

void kgBuildKitModels(KitModels *k);
void kgFreeKitModels(KitModels *k);

void kgMakeIcons(const KitModels *k);
void kgMakeActionPictures(const KitModels *k);
void kgMakeSplash(const KitModels *k);
