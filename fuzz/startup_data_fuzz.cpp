// The start-up data: the input is a data root's startup.json, read and applied by a whole
// two-frame run from that root.

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>

#include "fuzz/fuzz_input.h"
#include "fuzz/program_run.h"

namespace {

const std::string& DataRoot() {
    static const std::string root = [] {
        const std::string made = FuzzInput::ScratchDirectory() + "/data";
        if (mkdir(made.c_str(), 0700) != 0) std::abort();
        const char language[] = "region=us\n";
        FuzzInput::WriteFile(made + "/language.txt", language, sizeof(language) - 1);
        return made;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::WriteFile(DataRoot() + "/startup.json", data, size);
    FuzzProgram::Run({"-datapath=" + DataRoot()});
    return 0;
}
