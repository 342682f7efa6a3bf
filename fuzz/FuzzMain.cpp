// The libFuzzer driver of one target; LV_FUZZ_ENTRY names its entry in FuzzEntries.h.

#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzentry::LV_FUZZ_ENTRY(data, size);
}
