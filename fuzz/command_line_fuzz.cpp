// The command line: NUL-separated arguments, read by every switch parser of a whole
// two-frame run.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "fuzz/program_run.h"

namespace {
constexpr size_t kMaxArguments = 32;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzProgram::Run(FuzzInput::Split(data, size, '\0', kMaxArguments));
    return 0;
}
