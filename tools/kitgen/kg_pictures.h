// kg_pictures: the kit's material pictures and the registry that holds every
// picture the generator makes until it is saved. Textures are made from
// tiling noise: painted metal with panel seams and rivets, doped canvas with
// rib tapes, laminated and solid wood, glass, cast and brushed metal, rubber,
// a sky for sphere reflections and a studio for the six cube faces, and the
// lettering and badge decals. The registry also lets the 3-D pictures sample
// the textures that the models name.
// Needs: kg_canvas, kg_noise, kg_text.
#pragma once

#include "tools/kitgen/kg_canvas.h"

// Keeps the picture (the registry takes it over) to be saved as
// `relative` below the output root with the given depth.
void kgPictureAdd(const char *relative, Canvas c, int bits);
// A kit picture by the file name that a model gives it ("wood.tga"), or null.
const Canvas *kgPictureFind(const char *kitFile);
int kgPictureCount(void);
int kgPicturesSave(void);
void kgPicturesFree(void);

// Every texture of the kit folder, with the replacement images of its
// "textures" and "bonus" folders.
void kgMakeMaterials(void);

// The lettering of the fuselage sides.
#define KG_REGISTRATION "F-ALVN"
