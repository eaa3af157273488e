#pragma once

// A whole program run inside a fuzz program, put back afterwards so that the next input starts
// as a fresh process would. The frame limit goes last, after whatever the input gave, so every
// run ends; the store's statistics go to the scratch directory, not the user's home.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/program_reset.h"
#include "fuzz/fuzz_input.h"
#include "world/world_update.h"

namespace FuzzProgram {

inline int32_t Run(std::vector<std::string> arguments) {
    static const bool homeSet = setenv("XDG_DATA_HOME", FuzzInput::ScratchDirectory().c_str(), 1) == 0;
    if (!homeSet) std::abort();
    ResetProgramForTests();
    WorldUpdate::ResetLimits();
    arguments.insert(arguments.begin(), "game");
    arguments.push_back("-engineframes=2");
    const int32_t exitValue = RunProgram(std::move(arguments));
    EndProgramRunForTests();
    return exitValue;
}

}  // namespace FuzzProgram
