// model_sum: a checksum over everything a load gives, so that two builds of
// the loader, or its two ways of reading a data line, can be compared on the
// same files: every model of the tree with its boxes, points, colours and
// normals, every layer with its strips, line strips, image slots and their
// texture coordinates, joints and weights, child links and collide objects,
// the coordinates left waiting for a slot, and the last message. Each part
// has a hash of its own, so a difference can be traced to the part it is in.
// Ids that count over the whole process (strips, links, collide objects) are
// taken from where the load began, and the scratch folder is cut out of the
// message, so that loads in different processes or folders compare.
// Needs: model/ (records, image cache), the C++ standard library.
#pragma once

#include "model/model.h"

#include <stdint.h>

#include <string>

enum MdlSumPart {
    MDL_SUM_BOXES,
    MDL_SUM_POINTS,
    MDL_SUM_NORMALS,
    MDL_SUM_COLORS,
    MDL_SUM_LAYERS,
    MDL_SUM_STRIPS,
    MDL_SUM_UVEES,
    MDL_SUM_SLOTS,
    MDL_SUM_JOINTS,
    MDL_SUM_LINKS,
    MDL_SUM_MESSAGE,
    MDL_SUM_PARTS
};

typedef struct MdlSum {
    uint64_t part[MDL_SUM_PARTS];
    uint64_t total; // over the parts, in order
} MdlSum;

// The serial counters before a load: its ids are counted from them.
typedef struct MdlSumStart {
    int strip, link, collide;
} MdlSumStart;

MdlSumStart mdlSumStart(void);
// The sum of the tree (null for a failed load) and of the last message, with
// every occurrence of folder (when not empty) in the message replaced by "<>".
MdlSum mdlSumLoad(Model *model, MdlSumStart start, const char *folder);
// "total" in hexadecimal, or, with parts, each part's name and hash too.
std::string mdlSumText(const MdlSum &sum, int parts);
const char *mdlSumPartName(int part);
