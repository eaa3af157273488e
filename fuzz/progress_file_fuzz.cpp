// The run's progress file: whatever it holds, reading it leaves the resume location and the
// run name terminated within their fields, or nothing taken at all.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/measure/measurement_run.h"
#include "app/measure/run_files.h"
#include "engine/core/log.h"
#include "engine/platform/run_object.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetLogQuiet(true);
        setenv("XDG_DATA_HOME", FuzzInput::ScratchDirectory().c_str(), 1);
        return true;
    }();
    static_cast<void>(ready);
    if (RunObject::Create() == nullptr) std::abort();
    MeasurementRun* run = GetMeasurementRun();
    std::filesystem::create_directories(run->BasePath());
    FuzzInput::WriteFile(std::string(run->BasePath()) + "/progress.txt", data, size);
    std::strcpy(run->runName, "before");
    ReadProgressFile(run);
    for (const char* field : {run->resumeA, run->resumeB, run->resumeC, run->runName})
        if (strnlen(field, MeasurementRun::kNameCapacity) == MeasurementRun::kNameCapacity) std::abort();
    if (size > kRunFileLineCapacity && (run->resumeA[0] != '\0' || std::strcmp(run->runName, "before") != 0))
        std::abort();  // a file larger than its line is ignored
    if (run->LiveBlocks() != 0) std::abort();
    RunObject::Destroy();
    return 0;
}
