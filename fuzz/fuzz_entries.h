// fuzz_entries: one entry point for each reader of the files a kit holds,
// shared by the libFuzzer harnesses and by the ordinary tests that replay the
// inputs the fuzzers once failed on. Each entry writes the bytes where the
// program would find them (a scratch folder of its own, made on first use and
// removed at exit), runs the reader and what follows it in the program, checks
// what must hold afterwards (aborting when it does not, so a fuzzer reports
// it) and gives back everything it made, so that no state grows from one
// input to the next. The drawing entry, which needs OpenGL, is fuzz_draw.h.
// Needs: core (tok, tga, file), model (load, image cache), render (scene for
// the actions), app (kitdb, state, actions), tests/support/model_sum.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

// A failed check is a finding: the fuzzer reports the input that made it.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);               \
            abort();                                                                               \
        }                                                                                          \
    } while (0)

// Every line through each accessor, twice ("#" comments, then none), checked
// token by token against the bytes' own lines; then a parse that aborts
// half-way; then the same with lines of plain numbers taken by their values.
int fuzzTokens(const uint8_t *data, size_t size);
// The bytes as a ".mod" file beside small and large TGA files and cube-map
// face sets, loaded with data lines of plain numbers read in one pass and
// again through the token reader (the two checksums must agree), then
// through mdlLoadModel, its bounds, counts, pictures and turned cube faces,
// and freed; the image cache must be empty again.
int fuzzModel(const uint8_t *data, size_t size);
// The bytes as a TGA file through nivoReadTGA, with its byte shuffles and
// byte by byte, each checked against what the header and the pixel bytes say.
int fuzzTga(const uint8_t *data, size_t size);
// The bytes up to the first zero byte as "database.tcl", the rest (when
// there is a zero byte) as "saved_state.dat"; the tree is read and checked
// against the file's record lines, the state loaded, saved and loaded again,
// and what was saved must come back.
int fuzzDatabase(const uint8_t *data, size_t size);
// The bytes as "actions.tcl", read, checked against the file's step lines and
// scaled, then every action played forwards and back a few steps on a small
// scene of the kit's part names.
int fuzzActions(const uint8_t *data, size_t size);

// The scratch folder of this process (created on first use), and a path in
// it, in one of four rotating buffers.
const char *fuzzScratchFolder(void);
const char *fuzzScratchPath(const char *name);
// Writes the bytes as the scratch file of that name (a folder of it must be
// one the scratch set-up made: "model", "kit", "scene", "tga", "draw").
void fuzzWriteFile(const char *name, const void *bytes, size_t size);
