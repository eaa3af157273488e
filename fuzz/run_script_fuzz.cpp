// Run scripts: any text a run script file or a generated route can hold, dispatched command
// by command as the run's step would, over a small set of locations. Nothing may read or
// write outside the script or the run's fields, and every block the script opens stays
// within it.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/measure/command_registry.h"
#include "app/measure/measurement_run.h"
#include "app/measure/run_commands.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/location_manager.h"
#include "engine/menu/menu.h"
#include "engine/platform/run_object.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr int32_t kMaxCommands = 4096;
constexpr const char* kLocations = R"({"locations": {"default": "tour", "lists": [{"name": "tour", "groups": [
    {"name": "north", "locations": [{"name": "gate"}, {"name": "hall", "subs": ["east", "west"]}]},
    {"name": "south", "locations": [{"name": "dock", "ready": false}, {"name": "yard"}]}]}]}})";

uint64_t Hash(const char* text, size_t length) {
    return HashName64(text, length);
}

void SetUpOnce() {
    static const bool ready = [] {
        SetLogQuiet(true);
        setenv("XDG_DATA_HOME", FuzzInput::ScratchDirectory().c_str(), 1);
        static StartupDataService service;
        StartupDataService::Construct(&service);
        StartupDataService::SetKeyHash(&service, &Hash);
        const std::string text = kLocations;
        StartupDataLoadParams params = {nullptr, "fuzz.json", text.data(), text.size(), 4096, 64, {}, false};
        StartupData* data = StartupDataService::Load(&service, params);
        if (data == nullptr || !GetLocationManager()->Load(data->root.GetTree(HashName64("locations"))))
            std::abort();
        GetLocationManager()->AttachMenu(DebugMenu::Root());
        return true;
    }();
    static_cast<void>(ready);
}

bool Within(const char* position, const std::string& script) {
    return position == nullptr || (position >= script.data() && position <= script.data() + script.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (RunObject::Create() == nullptr) std::abort();
    MeasurementRun* run = GetMeasurementRun();
    const std::string script(reinterpret_cast<const char*>(data), size);
    const char* cursor = script.c_str();
    for (int32_t i = 0; i < kMaxCommands && cursor != nullptr && *cursor != '\0'; ++i) {
        cursor = DispatchCommand(cursor);
        if (!Within(cursor, script) || !Within(run->loopStart, script) ||
            !Within(run->iterateStart, script) || !Within(run->timedStart, script))
            std::abort();
        for (const char* name : {run->nameA, run->nameB, run->nameC, run->nameD, run->runName})
            if (strnlen(name, MeasurementRun::kNameCapacity) == MeasurementRun::kNameCapacity) std::abort();
        // Time passes between commands, so timed blocks end.
        run->runClock += SecondsToWorldTime(60);
    }
    if (run->depth > MeasurementRun::kMaxDepth) std::abort();
    JoinRunWorker();
    RunObject::Destroy();
    return 0;
}
