// parse: the grammar of ".mod" model files. The line token reader hands each
// line to mdlParseLine, which runs a statement or, for a line that starts with
// an integer, a data line of the section that the last section keyword
// opened, through the construction and image operations. The first failing
// line stops the parse; the last message says why, with file and line. The
// loader needs only the entry; the parse state and the statement readers
// are the grammar's own.
// Needs: model/model, model/build, model/image, core/tok, core/matrix.
#pragma once

#include "model/model.h"

// 1 when the whole file was read without a failing line.
int mdlParseFile(Model *model, const char *path);
// The same, reading at most maxBytes bytes (0: the whole file): a longer file
// fails, and *bytesRead, which receives the bytes read, is above maxBytes
// (the caller says why).
int mdlParseFileWithin(Model *model, const char *path, long long maxBytes, long long *bytesRead);

// Whether data lines of plain numbers are read in one pass of their own (1,
// the default) or through the token reader like every other line (0), so
// that the two can be compared; both give the same models and messages.
// Returns the choice before.
int mdlUseFastLines(int on);
