// model_edges: model files at the edges of the line syntax and the grammar's
// data lines, for comparing loads: line ends (CR/LF, a lone CR, tabs, NULs),
// comments, lines of 1,022 to 1,025 bytes, lines that cross the reader's
// block seams, numbers of every form (signs and dots alone, leading zeros,
// 18 to 20 digits, 2^53 and its neighbours, long fractions, values past the
// int and float ranges) in every place a data line takes one, short and long
// data lines, every strip and line-strip form, and quoted tokens. Every file
// names at most the picture "edge.tga" beside it (edgeTga writes it).
// Needs: the C++ standard library.
#pragma once

#include <string>
#include <vector>

typedef struct MdlEdgeFile {
    std::string name; // a file name ending in ".mod"
    std::string bytes;
} MdlEdgeFile;

std::vector<MdlEdgeFile> mdlEdgeFiles(void);
// The bytes of "edge.tga": a 4 x 4 picture of 24 bits.
std::string mdlEdgeTga(void);
