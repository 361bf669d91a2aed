// The libFuzzer entry of one fuzzer program; ZELK_FUZZ_TARGET names the
// reader (a function of FuzzTargets.h). Built only by `make fuzz`.
#include <cstddef>
#include <cstdint>

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::ZELK_FUZZ_TARGET(data, size); }
