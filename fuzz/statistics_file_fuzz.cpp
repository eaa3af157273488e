// The store's statistics file: whatever it holds, loading gives statistics that save and load
// back the same, or sets the file aside.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/statistics_file.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string directory = FuzzInput::ScratchDirectory() + "/statistics";
    std::filesystem::remove_all(directory);  // the files set aside by the last input go
    std::filesystem::create_directories(directory);
    const std::string path = directory + "/statistics.json";
    FuzzInput::WriteFile(path, data, size);

    StoreStatistics loaded;
    if (StatisticsFile::Load(path, &loaded) != StatisticsFile::LoadResult::kRead) {
        if (!loaded.statistics.empty() || !loaded.achievements.empty()) std::abort();
        return 0;
    }
    const std::string copy = directory + "/copy.json";
    if (!StatisticsFile::Save(copy, loaded)) std::abort();
    StoreStatistics again;
    if (StatisticsFile::Load(copy, &again) != StatisticsFile::LoadResult::kRead) std::abort();
    if (again.statistics != loaded.statistics || again.achievements != loaded.achievements) std::abort();
    return 0;
}
