// format: the codes that the ".mod" format and the loaded records share: the
// axis codes of planar texture coordinates and mirror layers, and the kinds
// of image slot. A header of constants alone, so that a writer of model files
// (the kit generator) uses the loader's own codes without linking it.
// Needs: nothing.
#pragma once

// Axis codes of mirror layers and of planar texture coordinates.
enum ImageAxis {
    AXIS_NONE = 0,
    AXIS_X = 1,
    AXIS_Y = 2,
    AXIS_Z = 3,
    AXIS_NEG_X = 4,
    AXIS_NEG_Y = 5,
    AXIS_NEG_Z = 6
};

// What an image slot stands for.
enum ImageKind {
    IMAGE_NONE = 0,     // no pass: a slot made by a colour key, or before its first picture
    IMAGE_DECAL = 1,    // main picture, nearest filtering
    IMAGE_SMOOTH = 2,   // main picture, linear filtering
    IMAGE_REFLECT = 3,  // main picture, reflection pass
    IMAGE_ADDITIVE = 4, // main picture, reflection added to the colour
    IMAGE_MIRROR = 5,   // sets the mirror picture; the kind stays
    IMAGE_ALPHA = 6,    // sets the alpha picture and alpha mode 2; the kind stays
    IMAGE_CUBEMAP = 7,  // six faces named from one base name
    IMAGE_NORMAL = 8,   // the main picture's heights as a normal map
    IMAGE_DISPLACE = 9  // main picture
};
