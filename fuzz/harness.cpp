// One libFuzzer harness; FUZZ_ENTRY names the entry of fuzz_entries.h or
// fuzz_draw.h that it drives (the build makes one program per entry).
#include "fuzz/fuzz_draw.h"
#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return FUZZ_ENTRY(data, size);
}
