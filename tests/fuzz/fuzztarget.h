#pragma once
// The entry points every fuzz target defines, in the form clang's libFuzzer calls them. Built
// with libFuzzer (scripts/fuzz) the target fuzzes; built without it (every ordinary build) the
// target is linked with fuzzdriver.cpp and runs each file of the folders it is given once, so
// that ctest replays the seed corpus.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
