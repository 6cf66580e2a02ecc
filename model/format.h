// format: what the ".mod" format and the loaded records share: the axis
// codes of planar texture coordinates and mirror layers, the kinds of image
// slot, and the spellings of the format's keywords. A header of constants
// alone, so that a writer of model files (the kit generator) uses the
// loader's own codes and words without linking it.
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

// How the axes are spelled.
#define MDL_WORD_X     "x"
#define MDL_WORD_Y     "y"
#define MDL_WORD_Z     "z"
#define MDL_WORD_NEG_X "-x"
#define MDL_WORD_NEG_Y "-y"
#define MDL_WORD_NEG_Z "-z"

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

// How an image line names the kinds of its slot. Reflect and mirror are
// spelled as the statement and the layer's option below.
#define MDL_WORD_DECAL    "decal"
#define MDL_WORD_SMOOTH   "smooth"
#define MDL_WORD_ADDITIVE "additive"
#define MDL_WORD_ALPHA    "alpha"
#define MDL_WORD_CUBEMAP  "cubemap"
#define MDL_WORD_NORMAL   "normal"
#define MDL_WORD_DISPLACE "displace"

// The first words of the statements and of the sections of data lines.
#define MDL_WORD_VERSION      "version"
#define MDL_WORD_POINTS       "points"
#define MDL_WORD_NORMALS      "normals"
#define MDL_WORD_SURFACE      "surface"
#define MDL_WORD_LAYER        "layer"
#define MDL_WORD_TRANSPARENCY "transparency"
#define MDL_WORD_SHADER       "shader"
#define MDL_WORD_REFLECT      "reflect"
#define MDL_WORD_INVISIBLE    "invisible"
#define MDL_WORD_JOINT        "joint"
#define MDL_WORD_WEIGHTS      "weights"
#define MDL_WORD_TRIANGLES    "triangles"
#define MDL_WORD_LINES        "lines"
#define MDL_WORD_GOURAUD      "gouraud"
#define MDL_WORD_GORAUD       "goraud" // the other spelling, also read
#define MDL_WORD_COLORS       "colors"
#define MDL_WORD_UVEES        "uvees"
#define MDL_WORD_IMAGE        "image"
#define MDL_WORD_MIRRORIMAGE  "mirrorimage"
#define MDL_WORD_CHILD        "child"
#define MDL_WORD_COLLIDE      "collide"
#define MDL_WORD_PATH         "path"

// The words within statements: a layer's sides and mirror, an additive
// reflection, the file name that names no picture, and the shapes of
// collide objects.
#define MDL_WORD_SINGLESIDED "singlesided"
#define MDL_WORD_DOUBLESIDED "doublesided"
#define MDL_WORD_MIRROR      "mirror"
#define MDL_WORD_ADD         "add"
#define MDL_WORD_NONE        "none"
#define MDL_WORD_BOX         "box"
#define MDL_WORD_SPHERE      "sphere"
#define MDL_WORD_CAPSULE     "capsule"
#define MDL_WORD_CYLINDER    "cylinder"
#define MDL_WORD_MESH        "mesh"
#define MDL_WORD_PLANE       "plane"
